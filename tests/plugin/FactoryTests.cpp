// What the host gets from the factory when building an instance fails: an
// error code and no object, never an exception.

#include "MyFileProcessor.h"
#include "PluginIds.h"
#include "sdk/PluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace factorytests
{
using namespace Steinberg;

namespace
{
// Each builder is one way construction can end: a thrown bad_alloc, a standard exception, a thrown
// non-exception value, or a null result.
FUnknown* runsOutOfMemory (void*) { throw std::bad_alloc(); }
FUnknown* failsToLog (void*) { throw std::runtime_error ("log file not writable"); }
FUnknown* throwsSomethingElse (void*) { throw 42; }
FUnknown* buildsNothing (void*) { return nullptr; }

PClassInfo2 processorRecord()
{
    // Registers a record under the processor's UID, so createInstance with that UID reaches
    // whichever create function the test supplies.
    return PClassInfo2 (MyCompany::VstPlugin::MyFileProcessorUID.toTUID(), PClassInfo::kManyInstances,
                        kVstAudioEffectClass, "Test", 0, "Fx", nullptr, "1", "VST 3.7.7");
}

struct Case
{
    const char* name;
    PluginFactory::CreateFunction create;
    tresult expected;
};

// Prints only the case name in test listings and failure messages.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class FactoryCreateInstance : public testing::TestWithParam<Case> {};

TEST_P (FactoryCreateInstance, ReportsAFailedConstructionAsAnErrorCodeWithoutAnObject)
{
    const auto& c = GetParam();
    PluginFactory factory (PFactoryInfo ("Test", "", "", PFactoryInfo::kUnicode));
    factory.registerClass (processorRecord(), c.create);

    TUID cid;
    MyCompany::VstPlugin::MyFileProcessorUID.toTUID (cid);
    void* object = &factory; // anything but null: it must be cleared

    tresult result = kResultOk;
    // EXPECT_NO_THROW fails the test if any exception leaves the factory; result keeps kResultOk
    // only if the call itself throws.
    EXPECT_NO_THROW (result = factory.createInstance (cid, Vst::IAudioProcessor::iid, &object));
    EXPECT_EQ (result, c.expected);
    EXPECT_EQ (object, nullptr);
}

// A null result maps to kOutOfMemory, like bad_alloc, while every other thrown value maps to
// kInternalError.
INSTANTIATE_TEST_SUITE_P (Plugin, FactoryCreateInstance, testing::Values (
    Case { "OutOfMemory", runsOutOfMemory, kOutOfMemory },
    Case { "StandardException", failsToLog, kInternalError },
    Case { "OtherException", throwsSomethingElse, kInternalError },
    Case { "NullInstance", buildsNothing, kOutOfMemory }));

TEST (FactoryCreateInstance, HandsOutAWorkingInstanceWithTheCallersReferenceOnly)
{
    PluginFactory factory (PFactoryInfo ("Test", "", "", PFactoryInfo::kUnicode));
    // Registers the processor's own create function, so a real construction is tested.
    factory.registerClass (processorRecord(), MyCompany::VstPlugin::MyFileProcessor::createInstance);

    TUID cid;
    MyCompany::VstPlugin::MyFileProcessorUID.toTUID (cid);
    void* object = nullptr;
    ASSERT_EQ (factory.createInstance (cid, Vst::IAudioProcessor::iid, &object), kResultOk);
    ASSERT_NE (object, nullptr);

    // One reference, the caller's: releasing it destroys the processor.
    const auto before = MyCompany::VstPlugin::MyFileProcessor::getLiveCount();
    // release returns the remaining count, and 0 means the factory kept no reference of its own.
    EXPECT_EQ (static_cast<Vst::IAudioProcessor*> (object)->release(), 0u);
    // The live count dropping by one shows that the release destroyed the processor.
    EXPECT_EQ (MyCompany::VstPlugin::MyFileProcessor::getLiveCount(), before - 1);
}
} // namespace
} // namespace factorytests
