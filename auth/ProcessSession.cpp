#include "ProcessSession.h"

ProcessSession& getProcessSession()
{
    static ProcessSession session;
    return session;
}

OAuthProvider providerIndexFromName (const juce::String& name)
{
    if (name == "github")    return OAuthProvider::github;
    if (name == "discord")   return OAuthProvider::discord;
    if (name == "microsoft") return OAuthProvider::microsoft;
    return OAuthProvider::google;
}
