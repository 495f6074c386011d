/*
 * Holds one processor per test through IPtr and checks its bus setup and audio path: bus counts
 * and infos, the speaker arrangements it accepts, and process() on 32-sample stereo blocks. Block
 * owns two channel vectors and an AudioBusBuffers pointing at them. makeData wraps the input and
 * output buses into a ProcessData, so after process() returns, tests compare the vectors directly.
 */
#include "MyFileProcessor.h"
#include "PluginIds.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace processortests
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using MyCompany::VstPlugin::MyFileProcessor;

namespace
{
/** Holds one processor the way a host does: by reference count. */
struct ProcessorFixture : testing::Test
{
    IPtr<MyFileProcessor> processor = owned (new MyFileProcessor());
};

struct Block
{
    std::vector<float> left, right;
    // bus.channelBuffers32 points into this array and the two vectors, so a copied Block's bus
    // would still point at the original's data.
    float* channels[2];
    AudioBusBuffers bus;

    // Left holds value and right holds -value, so swapped or mixed channels show up as a mismatch.
    explicit Block (float value) : left (32, value), right (32, -value), channels { left.data(), right.data() }
    {
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
    }
};

// Sets 32-bit samples, the 32-sample length and the bus arrays with their counts; every other
// field keeps ProcessData's defaults.
ProcessData makeData (AudioBusBuffers* in, int32 numIns, AudioBusBuffers* out, int32 numOuts)
{
    ProcessData data;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 32;
    data.inputs = in;
    data.numInputs = numIns;
    data.outputs = out;
    data.numOutputs = numOuts;
    return data;
}

TEST_F (ProcessorFixture, AnswersBusQueriesWithOneStereoBusEachWay)
{
    EXPECT_EQ (processor->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (processor->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (processor->getBusCount (kEvent, kInput), 0);
    EXPECT_EQ (processor->getBusCount (kEvent, kOutput), 0);

    for (auto [dir, name] : { std::pair<BusDirection, const char*> { kInput, "Stereo In" }, { kOutput, "Stereo Out" } })
    {
        BusInfo info {};
        ASSERT_EQ (processor->getBusInfo (kAudio, dir, 0, info), kResultOk);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, kMain);
        EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
        EXPECT_EQ (String (info.name), String (name));
    }

    BusInfo untouched {};
    // The 77 is preset so the refused queries below can be shown to leave the info as it was.
    untouched.channelCount = 77;
    EXPECT_EQ (processor->getBusInfo (kAudio, kOutput, 1, untouched), kResultFalse);
    EXPECT_EQ (processor->getBusInfo (kEvent, kInput, 0, untouched), kResultFalse);
    EXPECT_EQ (untouched.channelCount, 77);

    // Output bus 0 reports stereo, while index 1 is out of range and refused.
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ (processor->getBusArrangement (kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ (arrangement, SpeakerArr::kStereo);
    EXPECT_EQ (processor->getBusArrangement (kOutput, 1, arrangement), kResultFalse);
}

TEST_F (ProcessorFixture, AcceptsOnlyOneStereoBusEachWay)
{
    // Each case passes input and output arrangement arrays: mono, 5.1, no input bus and two input
    // buses are all refused.
    struct Case { std::vector<SpeakerArrangement> ins, outs; tresult expected; };
    const Case cases[] {
        { { SpeakerArr::kStereo }, { SpeakerArr::kStereo }, kResultOk },
        { { SpeakerArr::kMono },   { SpeakerArr::kMono },   kResultFalse },
        { { SpeakerArr::kStereo }, { SpeakerArr::k51 },     kResultFalse },
        { {},                      { SpeakerArr::kStereo }, kResultFalse },
        { { SpeakerArr::kStereo, SpeakerArr::kStereo }, { SpeakerArr::kStereo }, kResultFalse },
    };

    for (auto c : cases)
        EXPECT_EQ (processor->setBusArrangements (c.ins.data(), int32 (c.ins.size()), c.outs.data(), int32 (c.outs.size())),
                   c.expected);
}

TEST_F (ProcessorFixture, CopiesEveryInputChannelToTheOutput)
{
    // The output starts at 9.0, so a skipped copy leaves it visibly different from the 0.5 and
    // -0.5 input.
    Block in (0.5f), out (9.0f);
    auto data = makeData (&in.bus, 1, &out.bus, 1);
    ASSERT_EQ (processor->process (data), kResultOk);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (ProcessorFixture, InPlaceProcessingLeavesTheAudioAsItWas)
{
    Block io (0.25f);
    const auto before = io.left;
    // The same buffers serve as input and output, so copying onto itself must leave the samples
    // unchanged.
    auto data = makeData (&io.bus, 1, &io.bus, 1);
    ASSERT_EQ (processor->process (data), kResultOk);
    EXPECT_EQ (io.left, before);
}

TEST_F (ProcessorFixture, WithoutInputTheOutputIsSilenced)
{
    // Starting from 9.0 proves that process wrote the zeros.
    Block out (9.0f);
    auto data = makeData (nullptr, 0, &out.bus, 1);
    ASSERT_EQ (processor->process (data), kResultOk);
    EXPECT_EQ (out.left, std::vector<float> (32, 0.0f));
    EXPECT_EQ (out.right, std::vector<float> (32, 0.0f));
    // silenceFlags has one bit per channel, so two silent channels give binary 11, which is 3.
    EXPECT_EQ (out.bus.silenceFlags, 3u);
}

TEST_F (ProcessorFixture, WithoutOutputNothingIsTouched)
{
    Block in (0.5f);
    // With no output bus, process still succeeds and the input keeps its 0.5 samples.
    auto data = makeData (&in.bus, 1, nullptr, 0);
    EXPECT_EQ (processor->process (data), kResultOk);
    EXPECT_EQ (in.left, std::vector<float> (32, 0.5f));
}

TEST_F (ProcessorFixture, ReportsItsControllerClass)
{
    TUID cid {};
    ASSERT_EQ (processor->getControllerClassId (cid), kResultOk);
    // The returned id must equal the controller's UID, which is how the processor names its paired
    // controller.
    EXPECT_TRUE (FUnknownPrivate::iidEqual (cid, MyCompany::VstPlugin::MyFileControllerUID.toTUID()));
}
} // namespace
} // namespace processortests
