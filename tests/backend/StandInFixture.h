#pragma once

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "StandInControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace backendtests
{
/** A clean stand-in backend, a signed-in token for it and a client pointed
    at it; the message thread is this test's thread. */
class StandInTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (standIn.getBaseUrl().empty())
            << "QM_BACKEND_URL is not set: run these tests through ctest, which starts the stand-ins";
        standIn.reset();
        user = standIn.issueToken ("google");
        backend::setBaseUrlForTesting (standIn.getBaseUrl());
        client = std::make_shared<BackendClient>();
    }

    void TearDown() override
    {
        client.reset();
        backend::setBaseUrlForTesting ({});
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    StandInControl standIn;
    StandInControl::IssuedToken user;
    std::shared_ptr<BackendClient> client;
};
} // namespace backendtests
