#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace testsupport
{
/** The input of one row of a table of test cases, made when a test first
    reads it.

    GoogleTest builds every table when the program starts, whichever test it
    was asked to run, and copies each row several times; a row of megabytes (a
    body over a size limit, a million levels of nesting) built there costs every
    start of the program, and the programs start once per test. A row given as
    text holds it as it is; a row given by `madeBy` makes its text on first use,
    once, and every copy of the row shares it.
*/
class CaseText
{
public:
    CaseText (std::string text) : state (std::make_shared<State>())
    {
        state->text = std::move (text);
    }

    CaseText (const char* text) : CaseText (std::string (text)) {}

    static CaseText madeBy (std::function<std::string()> make)
    {
        CaseText lazy { std::string() };
        lazy.state->make = std::move (make);
        return lazy;
    }

    const std::string& get() const
    {
        std::call_once (state->once, [&s = *state]
        {
            if (s.make)
                s.text = s.make();
        });
        return state->text;
    }

    operator const std::string&() const { return get(); }

private:
    struct State
    {
        std::once_flag once;
        std::function<std::string()> make;
        std::string text;
    };

    std::shared_ptr<State> state;
};
} // namespace testsupport
