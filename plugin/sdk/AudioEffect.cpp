/*
 * Implements the bus-arrangement and setup queries of AudioEffect. Every other IAudioProcessor
 * call keeps its inline default from the header. setBusArrangements and getBusArrangement run
 * inside guarded and act only on the AudioBus objects already in the Component's audio bus lists.
 * setupProcessing keeps the host's setup in processSetup for subclasses to read.
 */
#include "AudioEffect.h"

#include "Guarded.h"

#include "public.sdk/source/vst/vstbus.h"

namespace Steinberg::Vst
{
using MyCompany::VstPlugin::guarded;

tresult PLUGIN_API AudioEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    return guarded ([&]() -> tresult
    {
        // Negative counts are an invalid argument. More arrangements than there are buses is a
        // refusal, and both checks return before any bus is touched, so a refused call changes
        // nothing.
        if (numIns < 0 || numOuts < 0)
            return kInvalidArgument;

        if (numIns > static_cast<int32> (audioInputs.size())
            || numOuts > static_cast<int32> (audioOutputs.size()))
            return kResultFalse;

        // Fewer arrangements than buses are accepted. With two input buses and numIns 1, only bus
        // 0 is set and bus 1 keeps its arrangement. An entry that is not an AudioBus is skipped,
        // and the call still returns kResultTrue.
        for (int32 i = 0; i < numIns; ++i)
            if (auto* bus = FCast<AudioBus> (audioInputs.at (static_cast<size_t> (i)).get()))
                bus->setArrangement (inputs[i]);

        for (int32 i = 0; i < numOuts; ++i)
            if (auto* bus = FCast<AudioBus> (audioOutputs.at (static_cast<size_t> (i)).get()))
                bus->setArrangement (outputs[i]);

        return kResultTrue;
    });
}

tresult PLUGIN_API AudioEffect::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    return guarded ([&]() -> tresult
    {
        auto* list = getBusList (kAudio, dir);
        // A direction with no audio list, or an index outside it, is an invalid argument. An entry
        // that is not an AudioBus gives kResultFalse and leaves arr as it was.
        if (list == nullptr || index < 0 || index >= static_cast<int32> (list->size()))
            return kInvalidArgument;

        if (auto* bus = FCast<AudioBus> (list->at (static_cast<size_t> (index)).get()))
        {
            arr = bus->getArrangement();
            return kResultTrue;
        }
        return kResultFalse;
    });
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    // Only 32-bit samples are accepted, so a host asking about kSample64 is told no.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing (ProcessSetup& setup)
{
    // The host's setup is copied on every call with no check of its values.
    processSetup = setup;
    return kResultOk;
}
} // namespace Steinberg::Vst
