#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport
{
/** One GUI framework for the whole test run: components need the message
    manager and the default look-and-feel. test_support_main registers it;
    a program that prepares more around it derives from it. Its tear-down
    drains the module's threads before the framework shuts down. */
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace testsupport
