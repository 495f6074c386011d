#include "ProcessSession.h"

#include "TokenRecord.h"

ProcessSession& getProcessSession()
{
    static ProcessSession session;
    return session;
}

OAuthProvider providerIndexFromName (const juce::String& name)
{
    // A session is only ever made by one of the four sign-in providers; a
    // stored provider the sign-in screen does not offer reads as Google.
    const auto provider = auth::providerFromName (name.toStdString());
    const bool signsIn = provider == OAuthProvider::google || provider == OAuthProvider::github
                      || provider == OAuthProvider::discord || provider == OAuthProvider::microsoft;
    return signsIn ? provider : OAuthProvider::google;
}
