#include "MyFileController.h"

#include "Guarded.h"
#include "PluginIds.h"
#include "ViewFactory.h"

#include "Logger.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"

#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace MyCompany::VstPlugin
{
namespace
{
// The state is the parameter's normalized value as a little-endian IEEE 754
// float, four bytes and nothing else.
void toLittleEndian (float value, unsigned char (&bytes)[4]) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char> ((bits >> (8 * i)) & 0xffu);
}

float fromLittleEndian (const unsigned char (&bytes)[4]) noexcept
{
    std::uint32_t bits = 0;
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
    const auto count = ++liveCount;
    Logger::getInstance().info ("MyFileController constructor called (count: " + std::to_string (count) + ")");
}

MyFileController::~MyFileController()
{
    const auto remaining = --liveCount;
    Logger::getInstance().info ("MyFileController destructor called (remaining: " + std::to_string (remaining) + ")");
}

FUnknown* MyFileController::createInstance (void*)
{
    return static_cast<IEditController*> (new MyFileController());
}

tresult PLUGIN_API MyFileController::initialize (FUnknown* context)
{
    return guarded ([&]() -> tresult
    {
        if (EditController::initialize (context) != kResultOk)
            return kResultFalse;

        parameters.addParameter (STR16 ("Dummy Param"), nullptr, 0, 0.0, ParameterInfo::kCanAutomate,
                                 dummyParamId, 0);
        return kResultOk;
    });
}

tresult PLUGIN_API MyFileController::setComponentState (IBStream* state)
{
    return state != nullptr ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MyFileController::setState (IBStream* state)
{
    return guarded ([&]() -> tresult
    {
        if (state == nullptr)
            return kResultFalse;

        unsigned char bytes[4] {};
        int32 bytesRead = 0;
        if (state->read (bytes, sizeof (bytes), &bytesRead) != kResultOk || bytesRead != static_cast<int32> (sizeof (bytes)))
            return kResultFalse;

        setParamNormalized (dummyParamId, static_cast<ParamValue> (fromLittleEndian (bytes)));
        return kResultOk;
    });
}

tresult PLUGIN_API MyFileController::getState (IBStream* state)
{
    return guarded ([&]() -> tresult
    {
        if (state == nullptr)
            return kResultFalse;

        unsigned char bytes[4] {};
        toLittleEndian (static_cast<float> (getParamNormalized (dummyParamId)), bytes);

        int32 written = 0;
        return state->write (bytes, sizeof (bytes), &written) == kResultOk ? kResultOk : kResultFalse;
    });
}

IPlugView* PLUGIN_API MyFileController::createView (FIDString name)
{
    // The host gets no view at all when building one fails.
    IPlugView* view = nullptr;
    guarded ([&]() -> tresult
    {
        auto& log = Logger::getInstance();
        log.info (std::string ("MyFileController::createView called - name: ") + (name != nullptr ? name : "null"));

        if (name == nullptr || std::strcmp (name, "editor") != 0)
        {
            log.info ("NOT creating view - name didn't match editor");
            return kResultFalse;
        }

        view = createEditorView();
        return kResultOk;
    });
    return view;
}
} // namespace MyCompany::VstPlugin
