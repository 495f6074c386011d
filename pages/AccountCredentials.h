#pragma once

#include <string>

/** The signed-in session's provider name and access token as the Account
    page keeps them for its own backend calls. The page owns one; its parts
    read it by reference when they send a request, so a new sign-in reaches
    them without being handed round. */
struct AccountCredentials
{
    std::string provider;
    std::string accessToken;
};
