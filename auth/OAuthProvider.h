#pragma once

/** The sign-in providers, by the values that are stored and exchanged. Apple
    and Facebook have values but no implementation. Their lower-case names
    ("google", "microsoft", ...) come from TokenStorage::providerToString. */
enum class OAuthProvider
{
    google    = 0,
    microsoft = 1,
    github    = 2,
    discord   = 3,
    apple     = 4,
    facebook  = 5
};
