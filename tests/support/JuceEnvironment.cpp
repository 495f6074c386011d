#include "JuceEnvironment.h"

namespace testsupport
{
void JuceEnvironment::SetUp()
{
    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void JuceEnvironment::TearDown()
{
    gui.reset();
}
} // namespace testsupport
