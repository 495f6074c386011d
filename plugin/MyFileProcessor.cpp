#include "MyFileProcessor.h"

#include "Guarded.h"
#include "PluginIds.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstdio>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace MyCompany::VstPlugin
{
std::atomic<int> MyFileProcessor::liveCount { 0 };

MyFileProcessor::MyFileProcessor()
{
    setControllerClass (MyFileControllerUID);
    const auto count = ++liveCount;
    std::printf ("MyFileProcessor constructor (allowed: %s, count: %d)\n", "yes", count);
    std::fflush (stdout);
}

MyFileProcessor::~MyFileProcessor()
{
    --liveCount;
    std::printf ("MyFileProcessor destructor\n");
    std::fflush (stdout);
}

FUnknown* MyFileProcessor::createInstance (void*)
{
    return static_cast<IAudioProcessor*> (new MyFileProcessor());
}

tresult PLUGIN_API MyFileProcessor::initialize (FUnknown*) { return kResultOk; }
tresult PLUGIN_API MyFileProcessor::terminate()              { return kResultOk; }

tresult PLUGIN_API MyFileProcessor::getControllerClassId (TUID classId)
{
    if (classId == nullptr)
        return kInvalidArgument;
    MyFileControllerUID.toTUID (classId);
    return kResultOk;
}

tresult PLUGIN_API MyFileProcessor::setIoMode (IoMode)                         { return kNotImplemented; }
tresult PLUGIN_API MyFileProcessor::getRoutingInfo (RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

int32 PLUGIN_API MyFileProcessor::getBusCount (MediaType type, BusDirection)
{
    return type == kAudio ? 1 : 0;
}

tresult PLUGIN_API MyFileProcessor::getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    if (type != kAudio || index != 0)
        return kResultFalse;

    bus.mediaType    = kAudio;
    bus.direction    = dir;
    bus.channelCount = 2;
    UString (bus.name, str16BufferSize (String128)).fromAscii (dir == kInput ? "Stereo In" : "Stereo Out");
    bus.busType      = kMain;
    bus.flags        = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API MyFileProcessor::activateBus (MediaType, BusDirection, int32, TBool) { return kResultOk; }
tresult PLUGIN_API MyFileProcessor::setActive (TBool)                                  { return kResultOk; }
tresult PLUGIN_API MyFileProcessor::setState (IBStream*)                               { return kResultOk; }
tresult PLUGIN_API MyFileProcessor::getState (IBStream*)                               { return kResultOk; }

tresult PLUGIN_API MyFileProcessor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                        SpeakerArrangement* outputs, int32 numOuts)
{
    // The buses are fixed: one stereo input and one stereo output. Anything
    // else is refused so the host keeps offering what we actually process.
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr)
        return kResultFalse;

    return inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MyFileProcessor::getBusArrangement (BusDirection, int32 index, SpeakerArrangement& arr)
{
    if (index != 0)
        return kResultFalse;
    arr = SpeakerArr::kStereo;
    return kResultOk;
}

tresult PLUGIN_API MyFileProcessor::setupProcessing (ProcessSetup&)
{
    return kResultOk;
}

tresult PLUGIN_API MyFileProcessor::setProcessing (TBool state)
{
    std::printf (state ? "Ableton called setProcessing; processing enabled.\n"
                       : "Ableton called setProcessing; processing disabled.\n");
    std::fflush (stdout);
    return kResultOk;
}

tresult PLUGIN_API MyFileProcessor::process (ProcessData& data)
{
    // Pass-through. Every output channel is written: a channel with a matching
    // input channel gets a copy of it (nothing to do when the host processes in
    // place), any other channel gets silence, so the host never plays back
    // whatever its output buffer held before.
    if (data.numOutputs <= 0 || data.outputs == nullptr || data.numSamples <= 0
        || data.symbolicSampleSize != kSample32)
        return kResultOk;

    const auto bytes = static_cast<size_t> (data.numSamples) * sizeof (Sample32);

    for (int32 busIndex = 0; busIndex < data.numOutputs; ++busIndex)
    {
        auto& out = data.outputs[busIndex];
        const AudioBusBuffers* in = (data.inputs != nullptr && busIndex < data.numInputs) ? &data.inputs[busIndex] : nullptr;

        if (out.channelBuffers32 == nullptr)
            continue;

        uint64 silence = 0;
        for (int32 channel = 0; channel < out.numChannels; ++channel)
        {
            const uint64 channelBit = channel < 64 ? uint64 (1) << channel : 0;
            Sample32* dest = out.channelBuffers32[channel];
            if (dest == nullptr)
                continue;

            const Sample32* source = (in != nullptr && in->channelBuffers32 != nullptr && channel < in->numChannels)
                                         ? in->channelBuffers32[channel]
                                         : nullptr;

            if (source == nullptr)
            {
                std::memset (dest, 0, bytes);
                silence |= channelBit;
            }
            else
            {
                if (source != dest)
                    std::memcpy (dest, source, bytes);
                silence |= in->silenceFlags & channelBit;
            }
        }
        out.silenceFlags = silence;
    }

    return kResultOk;
}
} // namespace MyCompany::VstPlugin
