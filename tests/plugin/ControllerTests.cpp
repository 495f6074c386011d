/*
 * Drives one controller through the calls a host makes. SetUp initializes it and TearDown
 * terminates it. In between, each test reads the parameter info, saves and restores state through
 * memory streams, or offers failing, null or short streams. saveState copies out what getState
 * wrote, so tests can compare raw bytes.
 */
#include "MyFileController.h"
#include "PluginIds.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

namespace controllertests
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using MyCompany::VstPlugin::MyFileController;

namespace
{
/** A stream whose reads and writes always fail. */
class FailingStream : public MemoryStream
{
public:
    // Both directions fail, so getState and setState each meet a stream that refuses them.
    tresult PLUGIN_API read (void*, int32, int32*) override  { return kResultFalse; }
    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }
};

struct ControllerFixture : testing::Test
{
    // owned() adopts the reference that new created instead of adding one, so the fixture holds
    // exactly one.
    IPtr<MyFileController> controller = owned (new MyFileController());

    // An ASSERT in SetUp stops the test before its body runs if initialize fails without a host
    // context.
    void SetUp() override { ASSERT_EQ (controller->initialize (nullptr), kResultOk); }
    void TearDown() override { controller->terminate(); }

    std::vector<unsigned char> saveState()
    {
        MemoryStream stream;
        EXPECT_EQ (controller->getState (&stream), kResultOk);
        const auto* bytes = reinterpret_cast<const unsigned char*> (stream.getData());
        // getData and getSize span everything written, so the vector holds exactly the saved
        // state.
        return { bytes, bytes + stream.getSize() };
    }
};

TEST_F (ControllerFixture, HasOneAutomatableDummyParameter)
{
    ASSERT_EQ (controller->getParameterCount(), 1);
    ParameterInfo info {};
    ASSERT_EQ (controller->getParameterInfo (0, info), kResultOk);
    EXPECT_EQ (info.id, 1000u);
    EXPECT_EQ (String (info.title), String ("Dummy Param"));
    EXPECT_EQ (info.stepCount, 0);
    EXPECT_EQ (info.defaultNormalizedValue, 0.0);
    EXPECT_TRUE (info.flags & ParameterInfo::kCanAutomate);
}

TEST_F (ControllerFixture, StateIsTheParameterAsFourLittleEndianBytes)
{
    // A fresh controller holds the default 0.0, and as a 32-bit float that is four zero bytes.
    EXPECT_EQ (saveState(), (std::vector<unsigned char> { 0, 0, 0, 0 }));

    controller->setParamNormalized (1000, 0.5);
    // 0.5 as an IEEE single-precision float is 0x3F000000, whose little-endian bytes are 00 00 00
    // 3F.
    EXPECT_EQ (saveState(), (std::vector<unsigned char> { 0x00, 0x00, 0x00, 0x3f }));
}

TEST_F (ControllerFixture, StateRoundTripRestoresTheValue)
{
    // 0.625 is exact in binary, so an exact comparison survives the trip through a 32-bit float.
    controller->setParamNormalized (1000, 0.625);
    const auto saved = saveState();
    // With the value reset to 0.0, the last check can only pass if setState wrote 0.625 back.
    controller->setParamNormalized (1000, 0.0);

    // The constructor takes a non-const pointer, hence the const_cast; the test only reads from
    // this stream.
    MemoryStream stream (const_cast<unsigned char*> (saved.data()), static_cast<TSize> (saved.size()));
    ASSERT_EQ (controller->setState (&stream), kResultOk);
    EXPECT_EQ (controller->getParamNormalized (1000), 0.625);
}

TEST_F (ControllerFixture, FailedOrMissingStreamsAreRefusedAndKeepTheValue)
{
    controller->setParamNormalized (1000, 0.75);
    FailingStream failing;
    EXPECT_EQ (controller->setState (&failing), kResultFalse);
    EXPECT_EQ (controller->getState (&failing), kResultFalse);
    EXPECT_EQ (controller->setState (nullptr), kResultFalse);
    EXPECT_EQ (controller->getState (nullptr), kResultFalse);
    EXPECT_EQ (controller->setComponentState (nullptr), kResultFalse);

    // Two bytes are fewer than the four a state takes, so setState must refuse it rather than read
    // part of a value.
    unsigned char shortState[2] { 1, 2 };
    MemoryStream truncated (shortState, sizeof (shortState));
    EXPECT_EQ (controller->setState (&truncated), kResultFalse) << "a short state is not taken";
    // The 0.75 set before all the refused calls must outlast them, which shows none of them wrote
    // a value.
    EXPECT_EQ (controller->getParamNormalized (1000), 0.75);
}

TEST_F (ControllerFixture, CreatesNoViewForOtherNames)
{
    // A null name, and names differing only in case or a trailing blank, all get no view.
    EXPECT_EQ (controller->createView (nullptr), nullptr);
    EXPECT_EQ (controller->createView ("Editor"), nullptr);
    EXPECT_EQ (controller->createView ("editor "), nullptr);
}
} // namespace
} // namespace controllertests
