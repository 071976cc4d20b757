// The start-up sequence against a temporary profile: run counter, last run
// time, installation identity, start-up message, machine-wide switch of the
// update check, current directory, server address, and the C locale for the
// texts written into files.
#include "appbasetest.h"
#include "kvltaboutwnd.h"
#include "loopbackserver.h"
#include "messagebox.h"
#include "seam.h"
#include "timetext.h"

#include <QRegularExpression>

#include <clocale>
#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kAppName = QStringLiteral("Strovane Offline Scanner");
const QString kBuildDate = QStringLiteral("Feb  9 2022");

class StartupTest : public AppBaseTest {
  protected:
    // One start of the program; returns what the application object kept.
    struct Run {
        uint32_t runCount;
        QString guid;
        QString updateLocation;
    };
    Run start(bool ownCommandLine = true) {
        TestApp app(m_argc, m_argv);
        app.SetOwnCommandLine(ownCommandLine);
        EXPECT_TRUE(app.InitBaseInstance(kAppName, IDB_ABOUT, kBuildDate));
        return {app.GetRunCount(), app.GetGUID(), app.GetUpdateLocation()};
    }
    void SetUp() override {
        AppBaseTest::SetUp();
        // Nothing listens there: a check that runs fails at once and silently.
        setenv(kUpdateServerVariable, ("127.0.0.1:" + std::to_string(closedLoopbackPort())).c_str(),
               1);
    }
};

TEST_F(StartupTest, FirstRunCountsOneAndWritesTimeAndIdentity) {
    ScriptedPresenter boxes;
    const Run run = start();
    EXPECT_EQ(run.runCount, 1u);
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "RunCount"), "1");
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "LastRunTime"),
              "\"Monday, February 07, 2022 - 13:45:30\"");
    const std::string guid = iniValue(profilePath(), "Runtime", "GUID");
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(QString::fromStdString(guid))
            .hasMatch())
        << guid;
    EXPECT_EQ(run.guid.toStdString(), guid);
    EXPECT_TRUE(boxes.shown.empty()) << "nothing is shown without a start-up message";
}

TEST_F(StartupTest, LaterRunsCountOnAndKeepTheIdentity) {
    const Run first = start();
    const Run second = start();
    const Run third = start();
    EXPECT_EQ(second.runCount, 2u);
    EXPECT_EQ(third.runCount, 3u);
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "RunCount"), "3");
    EXPECT_FALSE(first.guid.isEmpty());
    EXPECT_EQ(second.guid, first.guid);
    EXPECT_EQ(third.guid, first.guid);
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "GUID"), first.guid.toStdString());
}

TEST_F(StartupTest, CounterAndIdentityFromAnExistingProfileAreKept) {
    writeSettingsFile(profilePath(),
                      "[Runtime]\nRunCount=41\nGUID=0A1B2C3D-0000-4000-8000-00000000ABCD\n");
    const Run run = start();
    EXPECT_EQ(run.runCount, 42u);
    EXPECT_EQ(run.guid, QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"));
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "RunCount"), "42");
}

TEST_F(StartupTest, UnreadableCounterStartsAgainFromOne) {
    writeSettingsFile(profilePath(), "[Runtime]\nRunCount=many\n");
    EXPECT_EQ(start().runCount, 1u);
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "RunCount"), "1");
}

TEST_F(StartupTest, StartMessageIsShownOnEveryStartAndNeverWritten) {
    writeSettingsFile(profilePath(),
                      "[Options]\nStartMessage=Scanner 3 goes to the north vault today.\n");
    ScriptedPresenter boxes;
    start();
    start();
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const MessageRequest& box : boxes.shown) {
        EXPECT_EQ(box.text, "Scanner 3 goes to the north vault today.");
        EXPECT_EQ(box.caption, "Startup Message");
        EXPECT_EQ(box.icon, MsgIcon::Information);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_EQ(box.owner, nullptr);
    }
    EXPECT_EQ(iniValue(profilePath(), "Options", "StartMessage"),
              "Scanner 3 goes to the north vault today.");
}

TEST_F(StartupTest, StartMessageComesBeforeTheProfileIsWritten) {
    // The box must appear before anything else happens; the counter is still
    // unwritten while it is shown.
    writeSettingsFile(profilePath(), "[Options]\nStartMessage=Hello\n");
    class Observer final : public MessagePresenter {
      public:
        explicit Observer(QString path) : m_path(std::move(path)) {}
        MsgAnswer present(const MessageRequest&) override {
            counterWhileShown = AppBaseTest::iniValue(m_path, "Runtime", "RunCount");
            return MsgAnswer::Ok;
        }
        std::string counterWhileShown;

      private:
        QString m_path;
        SeamInstallation<MessagePresenter, setMessagePresenter> m_installed{this};
    } observer(profilePath());
    start();
    EXPECT_EQ(observer.counterWhileShown, "<missing>");
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "RunCount"), "1");
}

TEST_F(StartupTest, ProgramFolderBecomesCurrentAndCommandLinePathsUseTheStartFolder) {
    QTemporaryDir startFolder;
    ASSERT_TRUE(QDir::setCurrent(startFolder.path()));
    const QString started = QDir::currentPath();
    TestApp app(m_argc, m_argv);
    app.SetOwnCommandLine(true);
    app.InitBaseInstance(kAppName, 0, kBuildDate);
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(app.GetStartFolder(), started);
    EXPECT_EQ(app.ResolveCommandLinePath(QStringLiteral("scan.json")),
              started + QStringLiteral("/scan.json"));
    EXPECT_EQ(app.ResolveCommandLinePath(QStringLiteral("sub/../scan.json")),
              started + QStringLiteral("/scan.json"));
    EXPECT_EQ(app.ResolveCommandLinePath(QStringLiteral("/data/scan.json")),
              QStringLiteral("/data/scan.json"));
}

TEST_F(StartupTest, AboutWindowIsCreatedHiddenWithTheApplicationsTexts) {
    TestApp app(m_argc, m_argv);
    app.SetOwnCommandLine(true);
    app.InitBaseInstance(kAppName, IDB_ABOUT, kBuildDate);
    ASSERT_NE(app.GetAboutWnd(), nullptr);
    EXPECT_FALSE(app.GetAboutWnd()->isVisible());
    EXPECT_EQ(app.GetAboutWnd()->windowTitle(), QStringLiteral("About Strovane Offline Scanner"));
    EXPECT_FALSE(app.GetAboutBitmap().isNull());
    EXPECT_EQ(app.GetAboutBitmap().size(), QSize(200, 50));
    EXPECT_EQ(app.GetAppName(), kAppName);
    EXPECT_EQ(app.GetBuildDate(), kBuildDate);
    EXPECT_EQ(applicationName(), "Strovane Offline Scanner")
        << "boxes without a caption carry the name";
}

TEST_F(StartupTest, ServerAddressComesFromTheEnvironmentUnlessTheProgramParsesItsOwnCommandLine) {
    setenv("KVLTDEFAULTSERVER", "http://operator:s3cret@vault.example:8080/ignored", 1);
    {
        TestApp app(m_argc, m_argv);
        app.InitBaseInstance(kAppName, 0, kBuildDate);
        EXPECT_EQ(app.GetServer(), QStringLiteral("vault.example"));
        EXPECT_EQ(app.GetServerPort(), 8080);
        EXPECT_EQ(app.GetUserName(), QStringLiteral("operator"));
        EXPECT_EQ(app.GetPassword(), QStringLiteral("s3cret"));
    }
    {
        TestApp app(m_argc, m_argv);
        app.SetOwnCommandLine(true);
        app.InitBaseInstance(kAppName, 0, kBuildDate);
        EXPECT_TRUE(app.GetServer().isEmpty());
        EXPECT_EQ(app.GetServerPort(), 0);
    }
    unsetenv("KVLTDEFAULTSERVER");
}

TEST_F(StartupTest, AFileOnTheCommandLineIsTakenInsteadOfTheEnvironment) {
    setenv("KVLTDEFAULTSERVER", "http://vault.example:8080/", 1);
    int argc = 2;
    char arg0[] = "appbase_tests";
    char arg1[] = "/data/offline-scan.json";
    char* argv[] = {arg0, arg1, nullptr};
    TestApp app(argc, argv);
    app.InitBaseInstance(kAppName, 0, kBuildDate);
    EXPECT_TRUE(app.GetServer().isEmpty()) << "a path names no server";
    unsetenv("KVLTDEFAULTSERVER");
}

TEST_F(StartupTest, ServerAddressFromTheCommandLineTakesTheDefaultPort) {
    int argc = 2;
    char arg0[] = "appbase_tests";
    char arg1[] = "http://vault.example/";
    char* argv[] = {arg0, arg1, nullptr};
    TestApp app(argc, argv);
    app.InitBaseInstance(kAppName, 0, kBuildDate);
    EXPECT_EQ(app.GetServer(), QStringLiteral("vault.example"));
    EXPECT_EQ(app.GetServerPort(), 80);
}

// ---- the machine-wide switch of the update check ------------------------------

struct SwitchCase {
    const char* name;
    const char* machineStore; // nullptr: no store at all
    int expectedRequests;
};

class UpdateSwitchTest : public AppBaseTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(UpdateSwitchTest, CheckRunsUnlessDisabledForTheMachine) {
    const SwitchCase& c = GetParam();
    if (c.machineStore)
        writeSettingsFile(machinePath(), c.machineStore);
    LoopbackServer server(
        "HTTP/1.1 302 Found\r\nLocation: http://updates.example/kvlt\r\nContent-Length: 0\r\n\r\n");
    setenv(kUpdateServerVariable, server.hostAndPort().c_str(), 1);
    ScriptedPresenter boxes;
    QString location;
    {
        TestApp app(m_argc, m_argv);
        app.SetOwnCommandLine(true);
        app.InitBaseInstance(kAppName, 0, kBuildDate);
        location = app.GetUpdateLocation();
    }
    server.finish();
    EXPECT_EQ(server.connections(), c.expectedRequests);
    EXPECT_EQ(location,
              c.expectedRequests ? QStringLiteral("http://updates.example/kvlt") : QString());
    EXPECT_TRUE(boxes.shown.empty()) << "the switch is read quietly";
}

INSTANTIATE_TEST_SUITE_P(
    Values, UpdateSwitchTest,
    ::testing::Values(SwitchCase{"NoStore", nullptr, 1},
                      SwitchCase{"Zero", "[General]\nDisableUpdateCheck=0\n", 1},
                      SwitchCase{"One", "[General]\nDisableUpdateCheck=1\n", 0},
                      SwitchCase{"Largest", "[General]\nDisableUpdateCheck=4294967295\n", 0},
                      SwitchCase{"Hexadecimal", "[General]\nDisableUpdateCheck=0x10\n", 0},
                      SwitchCase{"Word", "[General]\nDisableUpdateCheck=yes\n", 1},
                      SwitchCase{"OtherKey", "[General]\nSomethingElse=1\n", 1}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(AppBaseTest, MachineWideStoreNamesTheUpdateServerWhenTheEnvironmentDoesNot) {
    LoopbackServer server("HTTP/1.1 302 Found\r\nLocation: from-store\r\n\r\n");
    unsetenv(kUpdateServerVariable);
    writeSettingsFile(machinePath(), "[General]\nUpdateServer=" + server.hostAndPort() + "\n");
    TestApp app(m_argc, m_argv);
    app.SetOwnCommandLine(true);
    app.InitBaseInstance(kAppName, 0, kBuildDate);
    server.finish();
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(app.GetUpdateLocation(), QStringLiteral("from-store"));
}

// ---- locale ---------------------------------------------------------------------

class LocaleTest : public AppBaseTest {
  protected:
    static void SetUpTestSuite() {
        s_locales = new QTemporaryDir;
        s_ready = provideLocale("de_DE.UTF-8", s_locales->path().toStdString());
    }
    static void TearDownTestSuite() {
        delete s_locales;
        s_locales = nullptr;
    }
    void TearDown() override {
        unsetenv("LANG");
        unsetenv("LOCPATH");
        std::setlocale(LC_ALL, "C");
        AppBaseTest::TearDown();
    }
    static inline QTemporaryDir* s_locales = nullptr;
    static inline bool s_ready = false;
};

TEST_F(LocaleTest, TextsWrittenIntoFilesStayInTheCLocaleUnderAGermanDesktop) {
    if (!s_ready)
        GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    unsetenv("LC_NUMERIC");
    setenv(kUpdateServerVariable, ("127.0.0.1:" + std::to_string(closedLoopbackPort())).c_str(), 1);

    // The German locale really is in force for anything that adopts the environment.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    EXPECT_STREQ(timeString(kFixedNow, "%A %B"), "Montag Februar");
    std::setlocale(LC_ALL, "C");

    TestApp app(m_argc, m_argv);
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(timeString(kFixedNow, nullptr), "Monday, February 07, 2022 - 13:45:30");
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", 1234.5);
    EXPECT_STREQ(number, "1234.50");

    app.SetOwnCommandLine(true);
    app.InitBaseInstance(kAppName, 0, kBuildDate);
    EXPECT_EQ(iniValue(profilePath(), "Runtime", "LastRunTime"),
              "\"Monday, February 07, 2022 - 13:45:30\"");
}

} // namespace

TEST_F(StartupTest, TheVariablesFileIsReadOnlyWhenItIsARegularFile) {
    const std::string regular = m_dir.filePath("vars.cfg").toStdString();
    ASSERT_TRUE(writeFile(regular, "variable = { site = { value = \"North\"; }; };\n"));
    const std::string fifo = m_dir.filePath("vars.fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {regular, fifo}) {
        setenv("KVLTVARFILE", file.c_str(), 1);
        // A named pipe nobody writes to would hold the start-up for good.
        TestApp app(m_argc, m_argv);
        char text[64] = {};
        ReportVariables* variables = app.GetReport();
        variables->expandText(variables, "at $site", text, sizeof text, 1);
        EXPECT_STREQ(text, file == regular ? "at North" : "at $site") << file;
    }
    unsetenv("KVLTVARFILE");
}
