/*
 * Implements the edit controller. initialize registers one continuous, automatable parameter;
 * setState and getState carry its normalized value as four little-endian float bytes; createView
 * hands the host an editor only for the name editor. A static atomic counts live instances for the
 * constructor and destructor logs.
 */
#include "MyFileController.h"

#include "Guarded.h"
#include "PluginIds.h"
#include "ViewFactory.h"

#include "Logger.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"

#include <cstring>
#include <string>


namespace MyCompany::VstPlugin
{
namespace
{
// The state is the parameter's normalized value as a little-endian IEEE 754
// float, four bytes and nothing else.
void toLittleEndian (float value, unsigned char (&bytes)[4]) noexcept
{
    // memcpy reads the float's bits without breaking aliasing rules, and the shifts then fix the
    // byte order whatever the machine's own. For example, 1.0f (bits 0x3F800000) becomes 00 00 80
    // 3F.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char> ((bits >> (8 * i)) & 0xffu);
}

float fromLittleEndian (const unsigned char (&bytes)[4]) noexcept
{
    std::uint32_t bits = 0;
    // Rebuilds the bits lowest byte first, the inverse of toLittleEndian.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t> (bytes[i]) << (8 * i);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

std::atomic<int> MyFileController::liveCount { 0 };

MyFileController::MyFileController()
{
    // Pre-increment yields the new value, so the first instance logs count 1.
    const auto count = ++liveCount;
    Logger::getInstance().info ("MyFileController constructor called (count: " + std::to_string (count) + ")");
}

MyFileController::~MyFileController()
{
    const auto remaining = --liveCount;
    Logger::getInstance().info ("MyFileController destructor called (remaining: " + std::to_string (remaining) + ")");
}

Steinberg::FUnknown* MyFileController::createInstance (void*)
{
    return static_cast<Steinberg::Vst::IEditController*> (new MyFileController());
}

Steinberg::tresult PLUGIN_API MyFileController::initialize (Steinberg::FUnknown* context)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        // The base class must initialize before parameters are added; its failure is reported as
        // kResultFalse.
        if (Steinberg::Vst::EditController::initialize (context) != Steinberg::kResultOk)
            return Steinberg::kResultFalse;

        // Step count 0 makes the parameter continuous, with default 0.0 and unit 0.
        parameters.addParameter (STR16 ("Dummy Param"), nullptr, 0, 0.0, Steinberg::Vst::ParameterInfo::kCanAutomate,
                                 dummyParamId, 0);
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API MyFileController::setComponentState (Steinberg::IBStream* state)
{
    // The processor's state is not read; any non-null stream is accepted.
    return state != nullptr ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API MyFileController::setState (Steinberg::IBStream* state)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        if (state == nullptr)
            return Steinberg::kResultFalse;

        unsigned char bytes[4] {};
        Steinberg::int32 bytesRead = 0;
        // A short read refuses the whole state and leaves the parameter as it was.
        if (state->read (bytes, sizeof (bytes), &bytesRead) != Steinberg::kResultOk || bytesRead != static_cast<Steinberg::int32> (sizeof (bytes)))
            return Steinberg::kResultFalse;

        setParamNormalized (dummyParamId, static_cast<Steinberg::Vst::ParamValue> (fromLittleEndian (bytes)));
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API MyFileController::getState (Steinberg::IBStream* state)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        if (state == nullptr)
            return Steinberg::kResultFalse;

        unsigned char bytes[4] {};
        // The normalized value is a double and is narrowed to float, the width the four bytes
        // hold.
        toLittleEndian (static_cast<float> (getParamNormalized (dummyParamId)), bytes);

        Steinberg::int32 written = 0;
        return state->write (bytes, sizeof (bytes), &written) == Steinberg::kResultOk ? Steinberg::kResultOk : Steinberg::kResultFalse;
    });
}

Steinberg::IPlugView* PLUGIN_API MyFileController::createView (Steinberg::FIDString name)
{
    // The host gets no view at all when building one fails.
    Steinberg::IPlugView* view = nullptr;
    // The result of guarded is ignored: view stays null unless the name matches and
    // createEditorView returns one.
    guarded ([&]() -> Steinberg::tresult
    {
        auto& log = Logger::getInstance();
        log.info (std::string ("MyFileController::createView called - name: ") + (name != nullptr ? name : "null"));

        if (name == nullptr || std::strcmp (name, "editor") != 0)
        {
            log.info ("NOT creating view - name didn't match editor");
            return Steinberg::kResultFalse;
        }

        view = createEditorView();
        return Steinberg::kResultOk;
    });
    return view;
}
} // namespace MyCompany::VstPlugin
