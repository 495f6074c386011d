#pragma once

#include "StandinClient.h"

#include <BackendBaseUrl.h>
#include <BackendClient.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

/** A BackendClient aimed at the stand-in backend, a message loop to deliver
    its answers, and a signed-in user. */
class ServiceFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        backend::setBaseUrlForTesting (StandinClient::backendUrl());
        client = std::make_shared<BackendClient>();
        token = standins.issueToken ("microsoft");
    }

    void TearDown() override
    {
        client.reset();
        backend::setBaseUrlForTesting ({});
    }

    int requestsTo (const std::string& path) { return standins.requestsTo (path).size(); }

    /* Declared first, so the JUCE runtime exists before the other members and is torn down after
       them. */
    juce::ScopedJuceInitialiser_GUI juce;
    StandinClient standins;
    std::shared_ptr<BackendClient> client;
    std::string token;
};
