// quillmere-demo-browser <authorization address>
//
// Does for the stand-ins' sign-in pages what the user's browser would: asks
// the authorization page (only ever one on 127.0.0.1), follows its redirect to
// the plug-in's callback on 127.0.0.1:8080, and prints the title of the page
// the plug-in answers with. Exit 0 when that page came with 200, else 1.

#include "PageTitle.h"
#include "RawHttp.h"

#include <cstdio>
#include <string>

namespace
{
const std::string callbackAddress = "http://127.0.0.1:8080/callback?";

int fail (const char* what)
{
    std::fprintf (stderr, "quillmere-demo-browser: %s\n", what);
    return 1;
}

int run (const std::string& authorizationUrl)
{
    if (authorizationUrl.rfind ("http://127.0.0.1:", 0) != 0)
        return fail ("only addresses on http://127.0.0.1 are opened");

    const auto authorization = rawhttp::httpGetNoRedirect (authorizationUrl);
    if (! authorization.connected)
        return fail ("the authorization page could not be reached");
    if (authorization.status < 300 || authorization.status > 399)
        return fail ("the authorization page did not redirect");

    const auto location = authorization.header ("Location");
    if (location.rfind (callbackAddress, 0) != 0)
        return fail ("the authorization page redirected somewhere other than the sign-in's callback");

    const auto result = rawhttp::httpGetNoRedirect (location);
    if (! result.connected)
        return fail ("the sign-in's callback could not be reached");

    const auto title = rawhttp::pageTitle (result.body);
    std::printf ("%s\n", title.c_str());
    if (result.status != 200)
        return fail ("the sign-in's callback did not accept the answer");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: quillmere-demo-browser <authorization address>");
    return run (argv[1]);
}
