#pragma once

#include "AliveFlag.h"
#include "DialogService.h"
#include "SignedInUser.h"

#include <memory>
#include <string>

class BackendClient;

/** The Account page's plan button: on the free tier the choice of a paid
    plan and its checkout, on any other tier the billing portal. The backend
    answers with a web address; it is opened only when it lies on the
    backend's own site (pages::isBackendOwnAddress), anything else is
    refused with a message and never reaches the browser.

    Owned by the Account page, whose alive flag it is given: the page lowers
    it before this object goes, and every answer and result that arrives
    after that does nothing. Message thread only. */
class PlanCheckout
{
public:
    /** user is the page's own: read when a request is sent or the plan
        question opens, and an address opens only while the page still shows
        that user. */
    PlanCheckout (std::shared_ptr<BackendClient> backend, std::shared_ptr<ui::DialogService> dialogs,
                  const backend::UserRef& user, AliveFlag ownerAlive);

    /** "Choose Your Plan" on the tier "free", else the billing portal.
        Nothing without a backend client. The choice is for the user the page
        shows now: answered once the page shows nobody or another user, it
        does nothing. */
    void showPlanOptions (const std::string& tier);

    /** Asks the backend for the checkout of "starter" or "pro" and opens it. */
    void startCheckout (const std::string& tier);

    /** Asks the backend for the billing portal and opens it. */
    void openBillingPortal();

    /** The text block of the plan question. */
    static const char* plansText();

private:
    enum class Page { checkout, billingPortal };

    void openIfOwn (const std::string& address, Page page);

    /** Asks the backend for the page's address for forUser. */
    void requestAddress (const backend::UserRef& forUser, Page page, const std::string& tier);

    bool stillShows (const backend::UserRef& forUser) const;

    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<ui::DialogService> dialogs;
    const backend::UserRef& user;
    const AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlanCheckout)
};
