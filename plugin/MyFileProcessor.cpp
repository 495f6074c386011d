/*
 * Implements the audio processor as a stereo pass-through, with one audio input bus and one audio
 * output bus, both fixed at stereo, and no event buses. process copies each input channel to the
 * output channel with the same bus and channel index, and silences outputs that have none. Most
 * other interface calls accept whatever they get and store nothing, so the processor keeps no
 * state. A static atomic counts live instances.
 */
#include "MyFileProcessor.h"

#include "Guarded.h"
#include "PluginIds.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstdio>
#include <cstring>


namespace MyCompany::VstPlugin
{
std::atomic<int> MyFileProcessor::liveCount { 0 };

MyFileProcessor::MyFileProcessor()
{
    // Names the controller class the host pairs with this processor.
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

Steinberg::FUnknown* MyFileProcessor::createInstance (void*)
{
    return static_cast<Steinberg::Vst::IAudioProcessor*> (new MyFileProcessor());
}

Steinberg::tresult PLUGIN_API MyFileProcessor::initialize (Steinberg::FUnknown*) { return Steinberg::kResultOk; }
Steinberg::tresult PLUGIN_API MyFileProcessor::terminate()              { return Steinberg::kResultOk; }

Steinberg::tresult PLUGIN_API MyFileProcessor::getControllerClassId (Steinberg::TUID classId)
{
    if (classId == nullptr)
        return Steinberg::kInvalidArgument;
    // Writes the controller's UID into the caller's buffer; a null buffer is refused as an invalid
    // argument.
    MyFileControllerUID.toTUID (classId);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::setIoMode (Steinberg::Vst::IoMode)                         { return Steinberg::kNotImplemented; }
Steinberg::tresult PLUGIN_API MyFileProcessor::getRoutingInfo (Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) { return Steinberg::kNotImplemented; }

Steinberg::int32 PLUGIN_API MyFileProcessor::getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection)
{
    // One audio bus in each direction, since the direction is ignored; other media types, such as
    // events, have none.
    return type == Steinberg::Vst::kAudio ? 1 : 0;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 index, Steinberg::Vst::BusInfo& bus)
{
    // Only index 0 exists, matching getBusCount. Input and output share this description apart
    // from direction and name.
    if (type != Steinberg::Vst::kAudio || index != 0)
        return Steinberg::kResultFalse;

    bus.mediaType    = Steinberg::Vst::kAudio;
    bus.direction    = dir;
    bus.channelCount = 2;
    // The name goes into the fixed 128-character buffer: Stereo In or Stereo Out, by direction.
    Steinberg::UString (bus.name, str16BufferSize (Steinberg::Vst::String128)).fromAscii (dir == Steinberg::Vst::kInput ? "Stereo In" : "Stereo Out");
    bus.busType      = Steinberg::Vst::kMain;
    bus.flags        = Steinberg::Vst::BusInfo::kDefaultActive;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::activateBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32, Steinberg::TBool) { return Steinberg::kResultOk; }
Steinberg::tresult PLUGIN_API MyFileProcessor::setActive (Steinberg::TBool)                                  { return Steinberg::kResultOk; }
// Nothing is stored, so the processor's state reads back empty and restoring it changes nothing.
Steinberg::tresult PLUGIN_API MyFileProcessor::setState (Steinberg::IBStream*)                               { return Steinberg::kResultOk; }
Steinberg::tresult PLUGIN_API MyFileProcessor::getState (Steinberg::IBStream*)                               { return Steinberg::kResultOk; }

Steinberg::tresult PLUGIN_API MyFileProcessor::setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                        Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts)
{
    // The buses are fixed: one stereo input and one stereo output. Anything
    // else is refused so the host keeps offering what we actually process.
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr)
        return Steinberg::kResultFalse;

    // Only exactly one stereo arrangement per side is accepted; a mono or surround offer gets
    // kResultFalse.
    return inputs[0] == Steinberg::Vst::SpeakerArr::kStereo && outputs[0] == Steinberg::Vst::SpeakerArr::kStereo ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::getBusArrangement (Steinberg::Vst::BusDirection, Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement& arr)
{
    // Direction is ignored: bus 0 is stereo on both sides.
    if (index != 0)
        return Steinberg::kResultFalse;
    arr = Steinberg::Vst::SpeakerArr::kStereo;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::setupProcessing (Steinberg::Vst::ProcessSetup&)
{
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::setProcessing (Steinberg::TBool state)
{
    // Only logs the new flag; nothing is started or stopped.
    std::printf (state ? "Ableton called setProcessing; processing enabled.\n"
                       : "Ableton called setProcessing; processing disabled.\n");
    std::fflush (stdout);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MyFileProcessor::process (Steinberg::Vst::ProcessData& data)
{
    // Pass-through. Every output channel is written: a channel with a matching
    // input channel gets a copy of it (nothing to do when the host processes in
    // place), any other channel gets silence, so the host never plays back
    // whatever its output buffer held before.
    if (data.numOutputs <= 0 || data.outputs == nullptr || data.numSamples <= 0
        || data.symbolicSampleSize != Steinberg::Vst::kSample32)
        return Steinberg::kResultOk;

    // Only 32-bit samples are handled; other sample sizes and empty blocks return before any
    // buffer is touched. Each channel spans numSamples floats, so 512 samples take 2048 bytes.
    const auto bytes = static_cast<size_t> (data.numSamples) * sizeof (Steinberg::Vst::Sample32);

    for (Steinberg::int32 busIndex = 0; busIndex < data.numOutputs; ++busIndex)
    {
        auto& out = data.outputs[busIndex];
        // An output bus pairs with the input bus of the same index; a bus past numInputs has no
        // input and gets silence.
        const Steinberg::Vst::AudioBusBuffers* in = (data.inputs != nullptr && busIndex < data.numInputs) ? &data.inputs[busIndex] : nullptr;

        if (out.channelBuffers32 == nullptr)
            continue;

        Steinberg::uint64 silence = 0;
        for (Steinberg::int32 channel = 0; channel < out.numChannels; ++channel)
        {
            // silenceFlags has one bit for each of the first 64 channels; a later channel has no
            // bit and is never flagged. Channel 2 gives bit 0b100.
            const Steinberg::uint64 channelBit = channel < 64 ? Steinberg::uint64 (1) << channel : 0;
            Steinberg::Vst::Sample32* dest = out.channelBuffers32[channel];
            if (dest == nullptr)
                continue;

            const Steinberg::Vst::Sample32* source = (in != nullptr && in->channelBuffers32 != nullptr && channel < in->numChannels)
                                         ? in->channelBuffers32[channel]
                                         : nullptr;

            if (source == nullptr)
            {
                // With no source channel, the block is zeroed and marked silent.
                std::memset (dest, 0, bytes);
                silence |= channelBit;
            }
            else
            {
                // memcpy needs distinct buffers, so the case where both pointers are the same is
                // skipped.
                if (source != dest)
                    std::memcpy (dest, source, bytes);
                // A copied channel is flagged silent only if the input flagged it so.
                silence |= in->silenceFlags & channelBit;
            }
        }
        // Replaces whatever flags the host left on this output bus.
        out.silenceFlags = silence;
    }

    return Steinberg::kResultOk;
}
} // namespace MyCompany::VstPlugin
