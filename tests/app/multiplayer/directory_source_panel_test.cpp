/*
 * Works the directory source panel through clicks at fixed screen positions and checks what
 * reaches the app and the config file. The text field is only a draft: opening the panel fills it
 * from the current URL, and saving alone moves it into directoryUrl, after the URL has been
 * accepted and the file written. A refused URL or a failed write leaves the panel open and the old
 * URL in force. The last test calls the file writer directly, without a window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "app/multiplayer/directory_source_panel.h"
#include "net/protocol/server_config.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using uitest::Shot;

// A file that cannot be opened gives an empty string, so comparing with the expected text also
// catches a missing file.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DirectoryPanel : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        uitest::UiWindow::SetUp();
        // Keeps drawing the screen from starting a refresh. With the setting marked as loaded, the
        // URL set below stands although there is no config file.
        app->refreshSuspended = true;
        app->directorySettingLoaded = true;
        app->screen = App::Screen::Multiplayer;
        app->directoryUrl = "https://old.example/korvale/directory.php";
    }

    Shot draw() { return Shot(frame([&] { app->drawMultiplayerScreen(); })); }

    void click(float x, float y)
    {
        // The buttons are handled while the screen is drawn, so the click helper is given the
        // drawing function to run its frames with.
        clickWith(x, y, [this] { return draw(); });
    }

    void open()
    {
        // The marker shows that opening replaces leftover text with the current URL.
        app->directoryUrlText = "stale";
        click(1244.0f, 154.0f);  // "DIRECTORY"
        ASSERT_TRUE(app->directoryPanelOpen);
        ASSERT_EQ(app->directoryUrlText, app->directoryUrl);
        ASSERT_EQ(app->focusedFieldId, -1);
    }

    void save() { click(248.0f, 746.0f); }
};

TEST_F(DirectoryPanel, UseDefaultThenCancelChangesNothing)
{
    open();
    click(248.0f, 577.0f);  // "USE DEFAULT"
    EXPECT_EQ(app->directoryUrlText, net::defaultDirectoryUrl);
    EXPECT_TRUE(app->directoryPanelOpen);
    click(525.0f, 746.0f);  // "CANCEL"
    EXPECT_FALSE(app->directoryPanelOpen);
    EXPECT_EQ(app->directoryUrl, "https://old.example/korvale/directory.php");
    EXPECT_FALSE(std::filesystem::exists(app->serverBrowserConfigPath()));
}

TEST_F(DirectoryPanel, RefusedUrlsKeepThePanelAndTheText)
{
    open();
    struct Case { const char* url; const char* notice; };
    // The numeric loopback address is refused over plain HTTP, and so is an HTTPS URL with a user
    // name before the host.
    const Case cases[] = {
        {"http://127.0.0.1/korvale/directory.php", "Use an HTTPS directory URL, or HTTP on localhost for testing."},
        {"https://user@d.example/k", "Use an HTTPS directory URL, or HTTP on localhost for testing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        app->directoryUrlText = c.url;
        save();
        EXPECT_TRUE(app->directoryPanelOpen);
        EXPECT_EQ(app->directoryUrlText, c.url);
        EXPECT_EQ(app->notice, c.notice);
        EXPECT_EQ(app->directoryUrl, "https://old.example/korvale/directory.php");
        EXPECT_FALSE(std::filesystem::exists(app->serverBrowserConfigPath()));
    }
}

TEST_F(DirectoryPanel, SavedUrlIsEscapedReadBackAndRefreshesThePublicList)
{
    // The temporary stream closes at the end of the statement, so the old setting is on disk
    // before the panel replaces it.
    std::ofstream(app->serverBrowserConfigPath()) << "KORVALE_BROWSER 1 \"https://older.example/x\"\n";
    app->publicRows.push_back(BrowserRow{});
    // Saving has to start a refresh of its own here. The rows of the old list must go, and
    // currentListUrl shows that the fetch began with the new URL.
    app->refreshSuspended = false;
    open();
    const std::string url = "https://127.0.0.1:1/k\"q/directory.php";  // refused by the list fetch at once
    app->directoryUrlText = url;
    save();
    EXPECT_FALSE(app->directoryPanelOpen);
    EXPECT_EQ(app->directoryUrl, url);
    EXPECT_TRUE(app->publicRows.empty());
    EXPECT_EQ(app->currentListUrl, url);
    EXPECT_EQ(readFile(app->serverBrowserConfigPath()),
              "KORVALE_BROWSER 1 \"https://127.0.0.1:1/k\\\"q/directory.php\"\n");
    // No pending file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(app->saveRoot.parent_path())) {
        const std::string name = entry.path().filename().string();
        // Passes for the exact name and for unrelated files; a longer name that starts with
        // server-browser.cfg would be a leftover.
        EXPECT_TRUE(name == "server-browser.cfg" || name.rfind("server-browser.cfg", 0) != 0) << name;
    }

    // A second App on the same folders has only the file to go by, so it proves that the escaped
    // quote is turned back when read.
    App next(app->saveRoot, app->saveRoot.parent_path().string() + "/");
    next.loadDirectorySetting();
    EXPECT_EQ(next.directoryUrl, url);
}

TEST_F(DirectoryPanel, AFolderInTheFilesPlaceIsReportedAndNothingChanges)
{
    // A directory at the config path makes the write fail although the URL itself is acceptable.
    std::filesystem::create_directories(app->serverBrowserConfigPath());
    open();
    app->directoryUrlText = "https://new.example/korvale/directory.php";
    save();
    EXPECT_EQ(app->notice, "Could not save the directory setting.");
    EXPECT_TRUE(app->directoryPanelOpen);
    EXPECT_EQ(app->directoryUrl, "https://old.example/korvale/directory.php");
    EXPECT_TRUE(std::filesystem::is_directory(app->serverBrowserConfigPath()));
}

TEST(BrowserSettingsWriter, WritesEscapedTextAndRefusesAnUnusablePath)
{
    test::TempDir dir;
    const std::filesystem::path file = dir.path / "server-browser.cfg";
    ASSERT_TRUE(writeBrowserSettings(file, "https://a.example/k"));
    EXPECT_EQ(readFile(file), "KORVALE_BROWSER 1 \"https://a.example/k\"\n");
    // The backslash and the quote each gain a backslash, so the five characters of the input
    // become seven between the outer quotes.
    EXPECT_EQ(browserSettingsText("a\\b\"c"), "KORVALE_BROWSER 1 \"a\\\\b\\\"c\"\n");
    // A target that cannot be replaced: a folder in the place of a missing parent.
    EXPECT_FALSE(writeBrowserSettings(file / "inside.cfg", "https://b.example/k"));
    EXPECT_EQ(readFile(file), "KORVALE_BROWSER 1 \"https://a.example/k\"\n");
}

}  // namespace
}  // namespace korvale
