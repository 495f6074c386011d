#include "PlanCheckout.h"

#include "BackendClient.h"
#include "BillingAddress.h"
#include "LogRedaction.h"
#include "Logger.h"

using Icon = ui::DialogService::Icon;

namespace
{
constexpr const char* tierFieldName = "tierSelect";
} // namespace

PlanCheckout::PlanCheckout (std::shared_ptr<BackendClient> client, std::shared_ptr<ui::DialogService> dialogService,
                            const AccountCredentials& accountCredentials, AliveFlag ownerAlive)
    : backend (std::move (client)), dialogs (std::move (dialogService)), credentials (accountCredentials),
      alive (std::move (ownerAlive))
{
}

const char* PlanCheckout::plansText()
{
    return "STARTER\n"
           "  - 5 GB storage\n"
           "  - 10 projects\n"
           "  - 5 collaborators per project\n"
           "  - 10 QuickShares\n"
           "  - 250 MB web upload\n"
           "\n"
           "PRO\n"
           "  - 50 GB storage\n"
           "  - Unlimited projects\n"
           "  - 10 collaborators per project\n"
           "  - Unlimited QuickShares\n"
           "  - 500 MB web upload\n"
           "\n"
           "Pricing is shown at checkout.";
}

void PlanCheckout::showPlanOptions (const std::string& tier)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (backend == nullptr || dialogs == nullptr)
        return;

    if (tier != "free")
    {
        openBillingPortal();
        return;
    }

    ui::DialogService::Form form;
    form.title = "Choose Your Plan";
    form.message = plansText();
    form.choiceFields = { { tierFieldName, { "Starter", "Pro" }, 0, "Select a plan:" } };
    form.buttons = { { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) }, { "Subscribe", 1 } };

    dialogs->askForm (form, ifAlive (alive, [this] (const ui::DialogService::FormAnswer& answer)
    {
        if (answer.result != 1)
            return;

        const std::string chosen = answer.choice (tierFieldName) == 1 ? "pro" : "starter";
        postIfAlive (alive, [this, chosen] { startCheckout (chosen); });
    }));
}

void PlanCheckout::startCheckout (const std::string& tier)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (backend == nullptr)
        return;

    backend->createCheckout (credentials.provider, credentials.accessToken, tier,
                             ifAlive (alive, [this] (const std::string& address) { openIfOwn (address, Page::checkout); }),
                             ifAlive (alive, [] (const BackendClient::ErrorResponse& error)
                             {
                                 Logger::getInstance().error ("Failed to create checkout: " + redactForLog (capForLog (error.message)));
                             }));
}

void PlanCheckout::openBillingPortal()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (backend == nullptr)
        return;

    backend->getBillingPortal (credentials.provider, credentials.accessToken,
                               ifAlive (alive, [this] (const std::string& address) { openIfOwn (address, Page::billingPortal); }),
                               ifAlive (alive, [] (const BackendClient::ErrorResponse& error)
                               {
                                   Logger::getInstance().error ("Failed to get portal URL: " + redactForLog (capForLog (error.message)));
                               }));
}

void PlanCheckout::openIfOwn (const std::string& address, Page page)
{
    if (address.empty() || dialogs == nullptr)
        return;

    const auto what = page == Page::checkout ? juce::String ("checkout") : juce::String ("billing portal");

    if (! pages::isBackendOwnAddress (address, backend->getBaseUrl()))
    {
        // The address itself stays out of the log: a payment session's link
        // is as good as a password for whoever holds it.
        Logger::getInstance().warn ("Refused a " + what.toStdString() + " address that is not on the backend's own site");
        dialogs->showMessage (Icon::warning, "Address Refused",
                              "The server sent a " + what + " address outside its own site, so it was not opened.");
        return;
    }

    dialogs->openUrl (juce::String::fromUTF8 (address.c_str()));
}
