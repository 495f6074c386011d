#pragma once

#include "FakeUploadPage.h"
#include "StandinClient.h"

#include <BackendClient.h>
#include <SasTokenManager.h>
#include <StorageUsageTracker.h>
#include <TempFolder.h>
#include <UploadPipeline.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

/** A signed-in user of the stand-in backend, the services a Files page
    builds, a fake page and the pipeline under test, a scratch folder of
    local files, and direct access to the user's personal blobs. */
class UploadFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A local file of that many pseudo-random bytes (or the text). */
    juce::File localFile (const juce::String& name, std::int64_t bytes);
    juce::File localText (const juce::String& name, const juce::String& text);

    /** The personal blob at a relative path, written or read past the pipeline. */
    void storeBlob (const std::string& relativePath, const juce::String& text);
    /** Its content, or "<missing>". */
    juce::String storedText (const std::string& relativePath);
    bool blobExists (const std::string& relativePath);
    /** Its size in bytes, or -1 when it cannot be read. */
    std::int64_t storedSize (const std::string& relativePath);

    /** Pumps the message loop until the page has shown n messages. */
    bool waitForMessages (size_t n);

    /** deltaMB of every usage report the backend received, in order. */
    std::vector<double> reportedDeltas();

    juce::ScopedJuceInitialiser_GUI juce;
    StandinClient standins;
    std::string token;
    std::string personalPrefix;
    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<SasTokenManager> grants;
    std::shared_ptr<StorageUsageTracker> usage;
    FakeUploadPage page;
    std::unique_ptr<UploadPipeline> pipeline;
    const testsupport::TempFolder scratchFolder;
    const juce::File scratch = scratchFolder.root;
};
