#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** A fresh folder under the system's temporary directory, deleted with
    everything in it when the test ends. The folder itself is not created. */
struct TempFolder
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qm-test-" + juce::Uuid().toString());

    ~TempFolder() { root.deleteRecursively(); }
};

/** One GUI framework for the whole test run: components need the message
    manager and the default look-and-feel. */
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
