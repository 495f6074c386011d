/*
 * Drives a loaded plug-in through a host's first session and checks each answer. checkFactory
 * compares the factory's class table against fixed records. checkProcessorAndController creates
 * the processor and controller, connects them, runs audio through the processor and round-trips
 * the controller's state. Owned holds each reference the plug-in hands out, so a thrown
 * CheckFailed still releases it. queryFrom and create wrap queryInterface and createInstance,
 * returning null on any failure.
 */
#include "PluginChecks.h"

#include "Check.h"
#include "HostContext.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstring>
#include <string>
#include <vector>


namespace testhost
{
namespace
{
// Keeps only ASCII: each UTF-16 unit of 128 or above becomes '?', and a null pointer gives an
// empty string.
std::string toUtf8 (const Steinberg::char16* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += *text < 128 ? static_cast<char> (*text) : '?';
    return out;
}

/** Owns one reference of an interface pointer handed out by the plug-in. */
template <typename Interface>
struct Owned
{
    Interface* ptr = nullptr;
    Owned() = default;
    explicit Owned (Interface* p) : ptr (p) {}
    ~Owned() { if (ptr != nullptr) ptr->release(); }
    Owned (const Owned&) = delete;
    Owned& operator= (const Owned&) = delete;
    Interface* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
};

template <typename Interface>
Interface* queryFrom (Steinberg::FUnknown* object)
{
    // On success queryInterface has added a reference, which the caller takes over, usually by
    // wrapping it in Owned.
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
Interface* create (Steinberg::IPluginFactory& factory, const Steinberg::TUID cid)
{
    void* obj = nullptr;
    if (factory.createInstance (cid, Interface::iid, &obj) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (obj);
}

// One 64-sample stereo bus. Its two channel pointers point into the object's own vectors, so the
// pointers in bus stay valid only for the object they were set in.
struct StereoBlock
{
    static constexpr Steinberg::int32 numSamples = 64;
    std::vector<float> left = std::vector<float> (numSamples), right = std::vector<float> (numSamples);
    float* channels[2] { left.data(), right.data() };
    Steinberg::Vst::AudioBusBuffers bus;

    StereoBlock()
    {
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
    }

    // Gives each channel its own ramp. fill(0.25f) makes left 0.25, 0.251, 0.252 and right -0.25,
    // -0.252, -0.254, so swapped or copied-across channels fail the comparison.
    void fill (float seed)
    {
        for (Steinberg::int32 i = 0; i < numSamples; ++i)
        {
            left[size_t (i)]  = seed + 0.001f * float (i);
            right[size_t (i)] = -seed - 0.002f * float (i);
        }
    }
};

void checkProcessing (Steinberg::Vst::IAudioProcessor& processor)
{
    Steinberg::Vst::SpeakerArrangement stereo = Steinberg::Vst::SpeakerArr::kStereo, mono = Steinberg::Vst::SpeakerArr::kMono;
    check (processor.setBusArrangements (&stereo, 1, &stereo, 1) == Steinberg::kResultOk, "stereo bus arrangement accepted");
    check (processor.setBusArrangements (&mono, 1, &mono, 1) == Steinberg::kResultFalse, "mono bus arrangement refused");
    check (processor.canProcessSampleSize (Steinberg::Vst::kSample32) == Steinberg::kResultTrue
               && processor.canProcessSampleSize (Steinberg::Vst::kSample64) != Steinberg::kResultTrue,
           "32-bit samples only");

    Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, StereoBlock::numSamples, 48000.0 };
    check (processor.setupProcessing (setup) == Steinberg::kResultOk, "setupProcessing");
    check (processor.setProcessing (true) == Steinberg::kResultOk, "setProcessing(true)");

    StereoBlock in, out;
    in.fill (0.25f);
    // The output starts from a different ramp. A processor that writes nothing therefore leaves
    // out unequal to in, and the check fails.
    out.fill (9.0f);

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = StereoBlock::numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in.bus;
    data.outputs = &out.bus;

    check (processor.process (data) == Steinberg::kResultOk, "process out of place");
    // Vector equality compares sample for sample exactly, so any change to the signal fails here.
    check (out.left == in.left && out.right == in.right, "both output channels equal the input channels");

    // Copied before the in-place call, because in then serves as both input and output, and its
    // contents are what gets compared afterwards.
    const auto before = in.left;
    data.outputs = &in.bus;
    check (processor.process (data) == Steinberg::kResultOk && in.left == before, "process in place leaves the audio unchanged");

    check (processor.setProcessing (false) == Steinberg::kResultOk, "setProcessing(false)");
}

void checkControllerState (Steinberg::Vst::IEditController& controller)
{
    // Only the size of the state is checked; its bytes are not interpreted, only round-tripped.
    check (controller.setParamNormalized (1000, 0.375) == Steinberg::kResultOk, "parameter 1000 set to 0.375");

    Steinberg::MemoryStream saved;
    check (controller.getState (&saved) == Steinberg::kResultOk, "controller getState");
    Steinberg::int64 size = 0;
    saved.seek (0, Steinberg::IBStream::kIBSeekEnd, &size);
    check (size == 4, "controller state is four bytes");

    // Resetting to 0.0 first makes the round trip observable: only setState can bring the value
    // back to 0.375.
    controller.setParamNormalized (1000, 0.0);
    // Rewound so that setState reads from the first byte, not from the end where getState and the
    // size seek left the position.
    saved.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    check (controller.setState (&saved) == Steinberg::kResultOk, "controller setState");
    // The exact comparison is meaningful because 0.375 is 3/8, which is exactly representable in
    // binary floating point.
    check (controller.getParamNormalized (1000) == 0.375, "state round trip restores 0.375");
}
} // namespace

void checkFactory (Steinberg::IPluginFactory& factory)
{
    Steinberg::PFactoryInfo info;
    // The factory must report Unicode strings, which is why the class records are then read
    // through IPluginFactory3's getClassInfoUnicode.
    check (factory.getFactoryInfo (&info) == Steinberg::kResultOk && (info.flags & Steinberg::PFactoryInfo::kUnicode) != 0,
           std::string ("factory info from vendor '") + info.vendor + "', unicode");
    check (factory.countClasses() == 2, "two classes");

    Owned<Steinberg::IPluginFactory3> factory3 (queryFrom<Steinberg::IPluginFactory3> (&factory));
    check (bool (factory3), "factory answers IPluginFactory3");

    struct Expected { const char* category; const char* name; const char* subCategories; Steinberg::uint32 flags; };
    // Class index i must match expected[i], processor first and controller second.
    // checkProcessorAndController relies on this order when it takes class 0 as the processor.
    const Expected expected[] { { "Audio Module Class", "Quillmere", "Fx", 1 },
                                { "Component Controller Class", "quillmereController", "", 0 } };

    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfoW ci;
        check (factory3->getClassInfoUnicode (i, &ci) == Steinberg::kResultOk, "class " + std::to_string (i) + " info");
        // Each record is printed before it is checked, so a failing run still shows what the
        // plug-in reported.
        std::printf ("  class %d: %s / %s / %s / %s / %s\n", int (i), ci.category, toUtf8 (ci.name).c_str(),
                     ci.subCategories, toUtf8 (ci.version).c_str(), toUtf8 (ci.sdkVersion).c_str());
        check (std::strcmp (ci.category, expected[i].category) == 0 && toUtf8 (ci.name) == expected[i].name
                   && std::strcmp (ci.subCategories, expected[i].subCategories) == 0
                   && ci.classFlags == expected[i].flags && ci.cardinality == Steinberg::PClassInfo::kManyInstances
                   && toUtf8 (ci.version) == "0.7.6.1" && toUtf8 (ci.sdkVersion) == "VST 3.7.7",
               std::string ("class record of ") + expected[i].name);
    }
}

void checkProcessorAndController (Steinberg::IPluginFactory& factory)
{
    Steinberg::PClassInfo processorInfo;
    factory.getClassInfo (0, &processorInfo);

    // Declared before every Owned, so the plug-in's objects are released before the host object
    // they were initialized with goes out of scope.
    HostContext host;

    Owned<Steinberg::Vst::IComponent> component (create<Steinberg::Vst::IComponent> (factory, processorInfo.cid));
    check (bool (component), "processor created");
    check (component->initialize (&host) == Steinberg::kResultOk, "processor initialize");

    check (component->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kInput) == 1 && component->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput) == 1
               && component->getBusCount (Steinberg::Vst::kEvent, Steinberg::Vst::kInput) == 0 && component->getBusCount (Steinberg::Vst::kEvent, Steinberg::Vst::kOutput) == 0,
           "one audio bus each way, no event buses");

    Steinberg::Vst::BusInfo busInfo {};
    check (component->getBusInfo (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, busInfo) == Steinberg::kResultOk && busInfo.channelCount == 2
               && toUtf8 (busInfo.name) == "Stereo Out" && (busInfo.flags & Steinberg::Vst::BusInfo::kDefaultActive) != 0,
           "output bus is 'Stereo Out', two channels, active by default");

    Steinberg::TUID controllerCid {};
    check (component->getControllerClassId (controllerCid) == Steinberg::kResultOk, "processor names its controller");

    Owned<Steinberg::Vst::IEditController> controller (create<Steinberg::Vst::IEditController> (factory, controllerCid));
    check (bool (controller), "controller created");
    check (controller->initialize (&host) == Steinberg::kResultOk, "controller initialize");
    check (controller->getParameterCount() == 1, "one parameter");

    // Each side is connected to the other. The two queried references are released by Owned when
    // the function ends, after the disconnects.
    Owned<Steinberg::Vst::IConnectionPoint> componentPoint (queryFrom<Steinberg::Vst::IConnectionPoint> (component.ptr));
    Owned<Steinberg::Vst::IConnectionPoint> controllerPoint (queryFrom<Steinberg::Vst::IConnectionPoint> (controller.ptr));
    check (componentPoint && controllerPoint
               && componentPoint->connect (controllerPoint.ptr) == Steinberg::kResultOk
               && controllerPoint->connect (componentPoint.ptr) == Steinberg::kResultOk,
           "processor and controller connected");

    {
        // Scoped so the IAudioProcessor reference is released before the controller's state is
        // checked. Processing runs only between setActive(true) and setActive(false).
        Owned<Steinberg::Vst::IAudioProcessor> processor (queryFrom<Steinberg::Vst::IAudioProcessor> (component.ptr));
        check (bool (processor), "processor answers IAudioProcessor");
        check (component->setActive (true) == Steinberg::kResultOk, "setActive(true)");
        checkProcessing (*processor.ptr);
        check (component->setActive (false) == Steinberg::kResultOk, "setActive(false)");
    }

    checkControllerState (*controller.ptr);

    componentPoint->disconnect (controllerPoint.ptr);
    controllerPoint->disconnect (componentPoint.ptr);

    // The controller is terminated before the processor, the reverse of their initialization.
    check (controller->terminate() == Steinberg::kResultOk, "controller terminate");
    check (component->terminate() == Steinberg::kResultOk, "processor terminate");
}
} // namespace testhost
