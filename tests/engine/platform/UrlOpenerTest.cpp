/*
 * Tests how UrlOpener checks an address, finds and starts its program, and words its messages. The
 * fixture writes a shell script that stands in for the real opener and records its arguments in a
 * file, which the tests then wait for and compare. The tests outside the fixture start no
 * recording script: they look at validation, at refusals and at captured log text.
 */
#include "engine/platform/UrlOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    // Declared first because the two paths below are built from it, and members are initialised in
    // declaration order.
    test::TempDir dir;
    std::string outFile = dir / "args.txt";
    std::string script = dir / "fake-opener";

    void SetUp() override {
        // Records its argument count and each argument on its own line, then
        // renames the file into place so the test never reads half of it.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << outFile
                              << ".tmp'\nmv '" << outFile << ".tmp' '" << outFile << "'\n";
        ::chmod(script.c_str(), 0755);
    }

    std::string WaitForOutput() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The script can still be running after Open has returned, so this polls for the renamed
        // file. After ten seconds it gives up, and reading the missing file yields an empty string
        // that fails the caller's comparison.
        while (!std::filesystem::exists(outFile) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::ifstream in(outFile);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(UrlOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
    const std::string marker = dir / "pwned";
    // Quotes, a semicolon, ${IFS}, a pipe and $(...) would each mean something to a shell. If one
    // read the address, a touch command could create the marker file.
    const std::string url = "https://example.invalid/a?b=1&c='2';touch${IFS}" + marker + "|$(touch%20" + marker + ")";
    UrlOpener opener(script);
    ASSERT_TRUE(opener.Open(url).ok());
    // The leading 1 is the argument count: an address split into words would give a higher number
    // and more lines.
    EXPECT_EQ(WaitForOutput(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(UrlOpenerTest, FindsTheProgramInPath) {
    const char* old = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("PATH", ("/nonexistent:" + dir.path() + ":" + saved).c_str(), 1);
    // The search has to go past a directory that does not exist before it reaches the script. PATH
    // is put back before the ASSERT, which would leave the test early on failure.
    Status s = UrlOpener("fake-opener").Open("http://127.0.0.1/x");
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(WaitForOutput(), "1\nhttp://127.0.0.1/x\n");
}

TEST_F(UrlOpenerTest, MissingOrBrokenProgramIsAnError) {
    Status missing = UrlOpener(dir / "no-such-program").Open("http://127.0.0.1/");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("not found"), std::string::npos) << missing.message();

    // Executable bit but no valid format: exec itself fails and says so.
    const std::string broken = dir / "broken";
    // The literal is split because E is a hex digit and would otherwise join the \x7f escape. The
    // length is 1 + 11 = 12 bytes.
    std::ofstream(broken) << std::string("\x7f" "ELF garbage", 12);
    ::chmod(broken.c_str(), 0755);
    Status bad = UrlOpener(broken).Open("http://127.0.0.1/");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.message().find("cannot run"), std::string::npos) << bad.message();
}

// What the opener logs and answers shows the address as the HTTP client's
// messages do: no user information, query or fragment.
TEST(UrlOpener, MessagesHideQueryAndUserInformation) {
    LogCapture log;
    UrlOpener opener;
    // With launching off, a good address is still validated and logged, so the message can be
    // checked without starting a program.
    opener.SetLaunchEnabled(false);
    ASSERT_TRUE(opener.Open("https://user:pw@example.invalid/callback?code=s3cret#state").ok());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "open address (not launched): https://example.invalid/callback?..."));
    const Status refused = opener.Open("ftp://example.invalid/file?token=s3cret");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("refused to open 'ftp://example.invalid/file?...'"), std::string::npos)
        << refused.message();
    // Looks through the whole log, so the refused address is covered as well as the accepted one.
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.text.find("s3cret"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("pw@"), std::string::npos) << e.text;
    }
    EXPECT_EQ(refused.message().find("s3cret"), std::string::npos);
}

TEST(UrlOpener, AcceptsOnlyHttpAddresses) {
    // The scheme is matched without regard to case. A host is required, so an empty one is refused
    // even with a port after it, as are spaces, line breaks and non-ASCII letters.
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1/", true},
        {"HTTPS://Example.invalid/path?q=1#frag", true},
        {"https://host:8443", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"ftp://host/", false},
        {"http://", false},
        {"http:///path", false},
        {"https://:80/", false},
        {"http://host/a b", false},
        {"http://host/\nnext", false},
        {"http://hôst/", false},
        {"mailto:someone@example.invalid", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(UrlOpener::ValidateUrl(url).ok(), ok) << url;
    // Length alone is enough for refusal: this address is well formed but has 9 + 9000 = 9009
    // characters.
    EXPECT_FALSE(UrlOpener::ValidateUrl("http://h/" + std::string(9000, 'a')).ok());
    // A refused address never starts the program.
    EXPECT_NE(UrlOpener("/bin/true").Open("file:///etc/passwd").message().find("only http"), std::string::npos);
}

}  // namespace
}  // namespace engine
