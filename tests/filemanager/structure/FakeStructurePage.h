#pragma once

#include "FakePage.h"
#include "HeldDialogs.h"

#include <vector>

/** The Files page as the structure commands see it, without a window: a
    FakePage whose dialogs are held until the test answers them. */
class FakeStructurePage final : public FakePage
{
public:
    HeldDialogs dialogs;

    FakeStructurePage() { dialogService = &dialogs; }

    juce::String lastLabel() const { return labelTexts.isEmpty() ? juce::String() : labelTexts[labelTexts.size() - 1]; }

    /** Every message box shown, as "title|message". */
    std::vector<juce::String> messages() const
    {
        std::vector<juce::String> out;
        for (const auto& request : dialogs.requests)
            if (request.kind == HeldDialogs::Kind::message)
                out.push_back (request.title + "|" + request.message);
        return out;
    }
};
