/*
 * Chooses between a plan question and the billing portal, asks the backend for a web address for
 * the user, and opens it only when it lies on the backend's own site. showPlanOptions,
 * startCheckout and openBillingPortal all end in requestAddress, which sends the request as the
 * given user. The answer passes through ifAlive and stillShows before openIfOwn checks the
 * address. The user member is a reference to the page's own user, so stillShows compares the user
 * copied when a request began with whoever the page shows when the answer comes.
 */
#include "PlanCheckout.h"

#include "BackendClient.h"
#include "BillingAddress.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "UserRequests.h"

using Icon = ui::DialogService::Icon;

namespace
{
// Names the choice field, so the answer is read under the same key the form was built with.
constexpr const char* tierFieldName = "tierSelect";
} // namespace

PlanCheckout::PlanCheckout (std::shared_ptr<BackendClient> client, std::shared_ptr<ui::DialogService> dialogService,
                            const backend::UserRef& pageUser, AliveFlag ownerAlive)
    : backend (std::move (client)), dialogs (std::move (dialogService)), user (pageUser),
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

    // Any tier other than exactly "free" goes straight to the billing portal, with no question.
    if (tier != "free")
    {
        openBillingPortal();
        return;
    }

    ui::DialogService::Form form;
    form.title = "Choose Your Plan";
    form.message = plansText();
    // Starter, at index 0, is preselected.
    form.choiceFields = { { tierFieldName, { "Starter", "Pro" }, 0, "Select a plan:" } };
    form.buttons = { { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) }, { "Subscribe", 1 } };

    // forUser copies the page's user now, so the answer can tell whether the page has since
    // changed user.
    dialogs->askForm (form, ifAlive (alive, [this, forUser = user] (const ui::DialogService::FormAnswer& answer)
    {
        if (answer.result != 1 || ! stillShows (forUser))
            return;

        // Index 1 means "pro"; any other answer index gives "starter".
        const std::string chosen = answer.choice (tierFieldName) == 1 ? "pro" : "starter";
        // The request runs as a later message, again only while the owner is alive.
        postIfAlive (alive, [this, forUser, chosen] { requestAddress (forUser, Page::checkout, chosen); });
    }));
}

void PlanCheckout::startCheckout (const std::string& tier)
{
    JUCE_ASSERT_MESSAGE_THREAD
    requestAddress (user, Page::checkout, tier);
}

void PlanCheckout::openBillingPortal()
{
    JUCE_ASSERT_MESSAGE_THREAD
    requestAddress (user, Page::billingPortal, {});
}

bool PlanCheckout::stillShows (const backend::UserRef& forUser) const
{
    // True only when signed in and still the same user; a sign-out or a change of user makes every
    // pending answer do nothing.
    return backend::isSignedIn (forUser) && user == forUser;
}

void PlanCheckout::requestAddress (const backend::UserRef& forUser, Page page, const std::string& tier)
{
    if (backend == nullptr)
        return;

    // The address is the user's own payment session: it opens only while the
    // page still shows the user it was asked for.
    auto onAddress = ifAlive (alive, [this, forUser, page] (const std::string& address)
    {
        if (stillShows (forUser))
            openIfOwn (address, page);
    });

    // Chosen before sending so the error callback needs only this text.
    const char* failure = page == Page::checkout ? "Failed to create checkout: " : "Failed to get portal URL: ";
    backend::sendAs (forUser,
                     [client = backend, page, tier, onAddress] (const std::string& provider, const std::string& token,
                                                                backend::ErrorHandler onError)
                     {
                         // tier is used only for the checkout; the portal request takes none.
                         if (page == Page::checkout)
                             client->createCheckout (provider, token, tier, onAddress, std::move (onError));
                         else
                             client->getBillingPortal (provider, token, onAddress, std::move (onError));
                     },
                     ifAlive (alive, [failure] (const BackendClient::ErrorResponse& error)
                     {
                         // Errors are only logged and never shown to the user.
                         Logger::getInstance().error (failure + redactForLog (capForLog (error.message)));
                     }));
}

void PlanCheckout::openIfOwn (const std::string& address, Page page)
{
    // An empty address opens nothing and shows no message.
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

    // Only an address on the backend's own site reaches this point.
    dialogs->openUrl (juce::String::fromUTF8 (address.c_str()));
}
