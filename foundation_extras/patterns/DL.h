// Short static front ends of the threaded logger. DL and EL are the same
// family: Info, Warn and Error with an optional colour and up to three format
// arguments, and the tagged forms InfoT, WarnT and ErrorT. Every call asks
// for a stack trace; one is captured only while the global switch is on.
// QuarnLoggerSetting flips that switch. Safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "foundation/LogSystem.h"
#include "foundation/QuarnLogging.h"

namespace Quarn {

namespace detail {

// Const and references are stripped first, so a `const Color&` argument counts as a colour too; a
// type that merely converts to Color does not.
template <class T>
inline constexpr bool kIsColor = std::is_same_v<std::remove_cvref_t<T>, engine::Color>;

// Holds for an empty pack; the specialization below takes over as soon as there is a first type.
template <class... A>
inline constexpr bool kFirstNotColor = true;
// Looks at the first type alone: <Color, int> gives false, <int, Color> gives true.
template <class F, class... R>
inline constexpr bool kFirstNotColor<F, R...> = !kIsColor<F>;

// Passed where the caller gave no colour; its negative components set it apart from real colours
// such as kBlack.
inline constexpr engine::Color kNoColor{-1.0f, -1.0f, -1.0f, -1.0f};
inline constexpr engine::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Takes a pooled item for the text and its arguments and queues it.
template <class... A>
void FacadePush(const std::string_view* tag, QuarnLogLevel level, const engine::Color& color, std::string str,
                const A&... args) {
    auto& pool = QuarnLogging::LogItemPool();
    // The branch is chosen at compile time, so a call without format arguments uses the pool's
    // text-only overload. The item is built once here and then moved into whichever push is taken.
    QuarnLogItem item = [&] {
        if constexpr (sizeof...(A) == 0) {
            return pool.GetLogItemFromCache(std::move(str));
        } else {
            return pool.GetLogItemFromCache(std::move(str), args...);
        }
    }();
    // A null pointer means no tag at all; a tag that is present but empty still takes the tagged
    // path.
    if (tag) {
        QuarnLogging::Instance().PushLoggingMessageT(*tag, std::move(item), color, level, true);
    } else {
        QuarnLogging::Instance().PushLoggingMessage(std::move(item), color, level, true);
    }
}

// One family of facades. `Level` decides the colour of the plain-text form:
// none for Info, black for Error and Warning.
template <QuarnLogLevel Level>
struct FacadeLevel {
    static void Log(const std::string_view* tag, std::string str) {
        FacadePush(tag, Level, Level == QuarnLogLevel::Info ? kNoColor : kBlack, std::move(str));
        KeepCallerFrame();
    }
    // The caller's colour replaces the level's default, for Error and Warning as well.
    static void Log(const std::string_view* tag, std::string str, const engine::Color& c) {
        FacadePush(tag, Level, c, std::move(str));
        KeepCallerFrame();
    }
    // Unlike the plain form, this passes kNoColor at every level: Error("hp") is pushed black, but
    // Error("hp", 5) is pushed with kNoColor.
    template <class... A>
    static void LogArgs(const std::string_view* tag, std::string str, const A&... a) {
        FacadePush(tag, Level, kNoColor, std::move(str), a...);
        KeepCallerFrame();
    }
    // The colour is a parameter of its own and never joins the pack, so ("hp", red, 5) hands the
    // pool only the text and 5.
    template <class... A>
    static void LogColorArgs(const std::string_view* tag, std::string str, const engine::Color& c, const A&... a) {
        FacadePush(tag, Level, c, std::move(str), a...);
        KeepCallerFrame();
    }
};

// Keeps a leading colour out of the argument form: Info("hp", red, 5) would make the pack <Color,
// int>, which fails here, so the colour form takes the call. In Info("hp", 5, red) the colour is
// an ordinary format argument. Four arguments after the text, with no leading colour, match no
// overload and do not compile.
template <class... A>
concept FormatArgs = sizeof...(A) >= 1 && sizeof...(A) <= 3 && kFirstNotColor<A...>;
// Counts only what follows the colour, so a call may carry a colour plus three arguments. The
// lower bound of one leaves text plus colour to the non-template overload.
template <class... A>
concept ColorFormatArgs = sizeof...(A) >= 1 && sizeof...(A) <= 3;

}  // namespace detail

// Stamps out eight overloads, four called Name and four called Name##T. The tagged forms need
// their own name because a second string is otherwise a format argument: Info("a", "b") is text
// "a" with argument "b", while InfoT("a", "b") is tag "a" with text "b". The tag is passed on as
// the address of the by-value parameter, so that pointer is good only until the call returns.
#define QUARN_FACADE_OPS(Name, Level)                                                                        \
    static void Name(std::string str1) { detail::FacadeLevel<Level>::Log(nullptr, std::move(str1)); }       \
    static void Name(std::string str1, const engine::Color& theColor) {                                     \
        detail::FacadeLevel<Level>::Log(nullptr, std::move(str1), theColor);                                \
    }                                                                                                        \
    template <class... A>                                                                                    \
        requires detail::FormatArgs<A...>                                                                    \
    static void Name(std::string str1, const A&... args) {                                                   \
        detail::FacadeLevel<Level>::LogArgs(nullptr, std::move(str1), args...);                              \
    }                                                                                                        \
    template <class... A>                                                                                    \
        requires detail::ColorFormatArgs<A...>                                                               \
    static void Name(std::string str1, const engine::Color& theColor, const A&... args) {                   \
        detail::FacadeLevel<Level>::LogColorArgs(nullptr, std::move(str1), theColor, args...);               \
    }                                                                                                        \
    static void Name##T(std::string_view tag, std::string str1) {                                            \
        detail::FacadeLevel<Level>::Log(&tag, std::move(str1));                                              \
    }                                                                                                        \
    static void Name##T(std::string_view tag, std::string str1, const engine::Color& theColor) {            \
        detail::FacadeLevel<Level>::Log(&tag, std::move(str1), theColor);                                    \
    }                                                                                                        \
    template <class... A>                                                                                    \
        requires detail::FormatArgs<A...>                                                                    \
    static void Name##T(std::string_view tag, std::string str1, const A&... args) {                         \
        detail::FacadeLevel<Level>::LogArgs(&tag, std::move(str1), args...);                                 \
    }                                                                                                        \
    template <class... A>                                                                                    \
        requires detail::ColorFormatArgs<A...>                                                               \
    static void Name##T(std::string_view tag, std::string str1, const engine::Color& theColor, const A&... args) { \
        detail::FacadeLevel<Level>::LogColorArgs(&tag, std::move(str1), theColor, args...);                  \
    }

// Holds no state; each method forwards to the FacadeLevel of its level, so a change there reaches
// both families.
class DL {
public:
    QUARN_FACADE_OPS(Info, QuarnLogLevel::Info)
    QUARN_FACADE_OPS(Error, QuarnLogLevel::Error)
    QUARN_FACADE_OPS(Warn, QuarnLogLevel::Warning)
};

// Expands the same macro with the same levels as DL, so a call through either class ends in the
// same FacadeLevel function.
class EL {
public:
    QUARN_FACADE_OPS(Info, QuarnLogLevel::Info)
    QUARN_FACADE_OPS(Error, QuarnLogLevel::Error)
    QUARN_FACADE_OPS(Warn, QuarnLogLevel::Warning)
};

#undef QUARN_FACADE_OPS

// The switch is one static flag of the logger, shared by everything that logs through it, not a
// setting per family or per tag.
class QuarnLoggerSetting {
public:
    // Sets a plain on/off value and keeps no count: a single disable undoes however many enables
    // came before it.
    static void EnableGlobalStackTrace() { QuarnLogging::GlobalEnableStackTrace = true; }
    static void DisableGlobalStackTrace() { QuarnLogging::GlobalEnableStackTrace = false; }
};

}  // namespace Quarn
