/*
 * Runs every gtest case, with the JUCE environment registered as a global environment.
 */
#include "JuceEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::AddGlobalTestEnvironment (new testsupport::JuceEnvironment());
    return RUN_ALL_TESTS();
}
