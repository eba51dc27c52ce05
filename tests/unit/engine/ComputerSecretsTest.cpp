// The computer's known values: which values make the set, which variables of the environment, and
// the engine building it again as the entries change.
#include "engine/ComputerSecrets.h"

#include "EngineTestKit.h"
#include "masking/KnownSet.h"
#include "masking/SecretMask.h"
#include "support/TempHome.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::computer_secrets_test {
namespace {

using test::EngineKit;
using test::entry;

const std::string D(SecretMask::dots);

bool holds(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

TEST(ComputerSecrets, EveryEntrysValuesAndTheEnvironmentsSecretOnesGetIn) {
  ServerConfig stdio = entry("stdio");
  stdio.env = {{"API_KEY", "Plover-Quail-Heron"}, {"FILLED", "${SESSION_VALUE}"}, {"LOG_LEVEL", "verbose"}};
  stdio.args = {"--api-key", "argKey-Nimbus-4470", "--port", "8080"};
  ServerConfig remote = entry("remote");
  remote.command.reset();
  remote.transport = TransportKind::http;
  remote.url = "https://user:urlPass-Falcon@example.com/mcp?token=query-Tern-Value";
  remote.headers = {{"Authorization", "Bearer header-Egret-Token"}};
  const TextMap environment{{"DB_PASSWORD", "Dipper-Wagtail-Accentor"},
                            {"GITHUB_TOKEN", "envTok-Grebe-9921"},
                            {"SESSION_VALUE", "session-Merlin-5510"},
                            {"HOME", "/home/someone-long"},
                            {"EDITOR", "visual-studio-code"}};
  const std::vector<std::string> values = ComputerSecrets::values(
      {{stdio, {"startFilled-Kestrel"}}, {remote, {}}}, environment, Paths("/home/someone-long"));

  struct Case {
    const char* value;
    bool in;
  };
  const Case cases[] = {
      {"Plover-Quail-Heron", true},      // a secret-named variable of an entry
      {"argKey-Nimbus-4470", true},      // what its command line hides
      {"urlPass-Falcon", true},          // a URL's password
      {"query-Tern-Value", true},        // a secret-named query item
      {"header-Egret-Token", true},      // a header's credential
      {"session-Merlin-5510", true},     // a variable filled in from the environment at a start
      {"startFilled-Kestrel", true},     // what the last start filled in
      {"Dipper-Wagtail-Accentor", true}, // the environment's secret-named variables
      {"envTok-Grebe-9921", true},       //
      {"verbose", false},                // an entry's ordinary variable
      {"8080", false},                   // an ordinary argument
      {"/home/someone-long", false},     // the environment's ordinary variables
      {"visual-studio-code", false},     //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds(values, c.value), c.in) << c.value;
  }
  for (const std::string& value : values) {
    EXPECT_EQ(std::count(values.begin(), values.end(), value), 1) << value << " once";
  }
}

TEST(ComputerSecrets, EnvironmentNamesThatLookSecret) {
  const TextMap environment{
      {"DB_PASSWORD", "a"}, {"OPENAI_API_KEY", "b"}, {"SLACK_BOT_TOKEN", "c"}, {"AWS_SECRET_ACCESS_KEY", "d"},
      {"PATH", "e"},        {"LANG", "f"},           {"DISPLAY", "g"},         {"OLDPWD", "h"}};
  std::vector<std::string> found = ComputerSecrets::ofEnvironment(environment);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Another entry's plain values are words every text may need: only what is secret by its name or
// shape masks the others' texts. The entry's own texts mask all its header values still.
TEST(ComputerSecrets, AnotherEntrysPlainHeaderOrArgumentIsNotTakenIn) {
  ServerConfig remote = entry("remote");
  remote.command.reset();
  remote.transport = TransportKind::http;
  remote.url = "https://mcp.example.com/v1";
  remote.headers = {{"Content-Type", "application/json"},
                    {"Accept-Language", "de-DE, en-GB"},
                    {"Authorization", "Bearer header-Egret-Token"},
                    {"X-Trace", "${TRACE_VALUE}"}};
  ServerConfig bridge = entry("bridge");
  bridge.args = {"mcp-remote", "https://mcp.example.com/v1",   "--header", "Accept: text/event-stream",
                 "--header",   "X-Api-Key: argKey-Nimbus-4470"};
  const TextMap environment{{"TRACE_VALUE", "trace-everything-verbose"}};
  const std::vector<std::string> values =
      ComputerSecrets::values({{remote, {}}, {bridge, {}}}, environment, Paths("/home/u"));
  for (const char* plain :
       {"application/json", "de-DE, en-GB", "text/event-stream", "trace-everything-verbose"}) {
    EXPECT_FALSE(holds(values, plain)) << plain;
  }
  for (const char* secret : {"Bearer header-Egret-Token", "header-Egret-Token", "argKey-Nimbus-4470"}) {
    EXPECT_TRUE(holds(values, secret)) << secret;
  }
}

/// Environments that torvik starts from, as real desktops and logins set them.
struct Desktop {
  const char* name;
  TextMap environment;
  std::vector<std::string> texts; ///< what its servers may say, naming its words and paths
};

std::vector<Desktop> desktops(const test::TempHome& home) {
  const std::string credentials = home.write("proj/.secrets/service-account.json", "{}").string();
  const std::string passwords = home.write(".password-store/.gpg-id", "u@example.org").parent_path().string();
  return {
      {"a GNOME session on Wayland",
       {{"COLORTERM", "truecolor"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
        {"DESKTOP_SESSION", "ubuntu"},
        {"DISPLAY", ":0"},
        {"GDMSESSION", "ubuntu"},
        {"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"},
        {"GNOME_KEYRING_CONTROL", "/run/user/1000/keyring"},
        {"GNOME_SHELL_SESSION_MODE", "ubuntu"},
        {"GNOME_TERMINAL_SCREEN", "/org/gnome/Terminal/screen/5f1c2a4e_0b7d_4c1e_9a51_2d3e4f5a6b7c"},
        {"GPG_AGENT_INFO", "/run/user/1000/gnupg/S.gpg-agent:0:1"},
        {"GTK_MODULES", "gail:atk-bridge"},
        {"HOME", "/home/u"},
        {"LANG", "en_US.UTF-8"},
        {"OLDPWD", "/home/u"},
        {"PATH", "/home/u/.local/bin:/usr/local/bin:/usr/bin:/bin:/snap/bin"},
        {"PWD", "/home/u/proj"},
        {"QT_ACCESSIBILITY", "1"},
        {"QT_IM_MODULE", "ibus"},
        {"SESSION_MANAGER", "local/kestrel:@/tmp/.ICE-unix/2231,unix/kestrel:/tmp/.ICE-unix/2231"},
        {"SHELL", "/bin/bash"},
        {"SSH_AUTH_SOCK", "/run/user/1000/keyring/ssh"},
        {"SYSTEMD_EXEC_PID", "2257"},
        {"USER", "u"},
        {"VTE_VERSION", "7600"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"XAUTHORITY", "/run/user/1000/.mutter-Xwaylandauth.QW1S72"},
        {"XDG_CONFIG_DIRS", "/etc/xdg/xdg-ubuntu:/etc/xdg"},
        {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
        {"XDG_DATA_DIRS", "/usr/share/ubuntu:/usr/share/gnome:/usr/local/share/:/usr/share/"},
        {"XDG_MENU_PREFIX", "gnome-"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
        {"XDG_SESSION_CLASS", "user"},
        {"XDG_SESSION_DESKTOP", "ubuntu"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"XMODIFIERS", "@im=ibus"}},
       {"docker pull ubuntu:22.04 failed on a wayland session in /home/u/proj/build",
        "runs: /home/u/proj/mcp/weather/build/index.js", "Kubuntu", "an ubuntu:GNOME desktop"}},
      {"a KDE session on X11",
       {{"DESKTOP_SESSION", "plasma"},
        {"DISPLAY", ":0"},
        {"KDE_APPLICATIONS_AS_SCOPE", "1"},
        {"KDE_FULL_SESSION", "true"},
        {"KDE_SESSION_UID", "1000"},
        {"KDE_SESSION_VERSION", "5"},
        {"KONSOLE_DBUS_SERVICE", ":1.77"},
        {"KONSOLE_DBUS_SESSION", "/Sessions/1"},
        {"KONSOLE_DBUS_WINDOW", "/Windows/1"},
        {"KONSOLE_VERSION", "230805"},
        {"OLDPWD", "/home/u/proj"},
        {"PAM_KWALLET5_LOGIN", "/run/user/1000/kwallet5.socket"},
        {"PWD", "/home/u/proj/mcp/weather"},
        {"SESSION_MANAGER", "local/kubuntu:@/tmp/.ICE-unix/1534,unix/kubuntu:/tmp/.ICE-unix/1534"},
        {"SHELL_SESSION_ID", "9f8c1e2a7b4d4f3e8a6c5b2d1e0f9a8b"},
        {"SSH_AGENT_PID", "1455"},
        {"SSH_AUTH_SOCK", "/tmp/ssh-XXXXXXkmnJ3v/agent.1371"},
        {"XAUTHORITY", "/tmp/xauth_kQzPfB"},
        {"XCURSOR_THEME", "breeze_cursors"},
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"XDG_SEAT_PATH", "/org/freedesktop/DisplayManager/Seat0"},
        {"XDG_SESSION_COOKIE", "kubuntu-1718000000.123456-1456654321"},
        {"XDG_SESSION_DESKTOP", "KDE"},
        {"XDG_SESSION_PATH", "/org/freedesktop/DisplayManager/Session1"},
        {"XDG_SESSION_TYPE", "x11"}},
       {"Kubuntu 24.04 on plasma (KDE), display :0", "runs: /home/u/proj/mcp/weather/build/index.js",
        "konsole session /Sessions/1 of 9f8c1e2a7b4d4f3e8a6c5b2d1e0f9a8b"}},
      {"a sway session",
       {{"DESKTOP_SESSION", "sway"},
        {"GNOME_KEYRING_CONTROL", "/run/user/1000/keyring"},
        {"I3SOCK", "/run/user/1000/sway-ipc.1000.1203.sock"},
        {"KITTY_PUBLIC_KEY", "1:z1DzZ3WJ$B7F>Lk*3tHHyH#^MygQ*Szx;LIxo1$Q"},
        {"MOZ_ENABLE_WAYLAND", "1"},
        {"OLDPWD", "/home/u/proj/build"},
        {"PWD", "/home/u/proj"},
        {"QT_QPA_PLATFORM", "wayland"},
        {"SDL_VIDEODRIVER", "wayland"},
        {"SSH_AUTH_SOCK", "/run/user/1000/ssh-agent.socket"},
        {"SWAYSOCK", "/run/user/1000/sway-ipc.1000.1203.sock"},
        {"WAYLAND_DISPLAY", "wayland-1"},
        {"XDG_CURRENT_DESKTOP", "sway"},
        {"XDG_SESSION_DESKTOP", "sway"},
        {"XDG_SESSION_ID", "3"},
        {"XDG_SESSION_TYPE", "wayland"}},
       {"sway: no output on wayland-1; the build in /home/u/proj/build failed",
        "ipc socket /run/user/1000/sway-ipc.1000.1203.sock refused"}},
      {"an SSH login",
       {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
        {"GPG_TTY", "/dev/pts/0"},
        {"KRB5CCNAME", "FILE:/tmp/krb5cc_1000_Kq8sLm"},
        {"MAIL", "/var/mail/u"},
        {"MOTD_SHOWN", "pam"},
        {"OLDPWD", "/home/u"},
        {"PWD", "/srv/deploy/weather-mcp"},
        {"SSH_AUTH_SOCK", "/tmp/ssh-Sv3WqPpLx2/agent.48211"},
        {"SSH_CLIENT", "203.0.113.24 51514 22"},
        {"SSH_CONNECTION", "203.0.113.24 51514 198.51.100.7 22"},
        {"SSH_TTY", "/dev/pts/0"},
        {"TMUX", "/tmp/tmux-1000/default,48377,0"},
        {"XDG_SESSION_CLASS", "user"},
        {"XDG_SESSION_ID", "412"},
        {"XDG_SESSION_TYPE", "tty"}},
       {"git pull in /srv/deploy/weather-mcp failed: ticket cache FILE:/tmp/krb5cc_1000_Kq8sLm expired",
        "connection from 203.0.113.24 51514 22 closed"}},
      {"a terminal in a project folder",
       {{"DESKTOP_SESSION", "ubuntu"},
        {"DIRENV_DIR", "-/home/u/proj"},
        {"DIRENV_FILE", "/home/u/proj/.envrc"},
        {"GIT_ASKPASS", "/usr/share/code/resources/app/extensions/git/dist/askpass.sh"},
        {"GIT_AUTHOR_NAME", "Una Fairweather"},
        {"GOOGLE_APPLICATION_CREDENTIALS", credentials},
        {"NODE_ENV", "development"},
        {"NVM_DIR", "/home/u/.nvm"},
        {"OLDPWD", "/home/u/proj/mcp/weather"},
        {"PASSWORD_STORE_DIR", passwords},
        {"PWD", "/home/u/proj"},
        {"SSH_AUTH_SOCK", "/run/user/1000/keyring/ssh"},
        {"STARSHIP_SESSION_KEY", "4711230198443357"},
        {"TERM_PROGRAM", "vscode"},
        {"VIRTUAL_ENV", "/home/u/proj/.venv"},
        {"VSCODE_GIT_IPC_HANDLE", "/run/user/1000/vscode-git-8c3f1b2a9d.sock"},
        {"XDG_SESSION_TYPE", "wayland"}},
       {"no such file: '" + credentials + "'", "pass: no entry in " + passwords,
        "commit by Una Fairweather in /home/u/proj/.venv on wayland"}},
  };
}

// The secrets a shell may hold in any of them, which every server inherits.
const TextMap kSecretVariables{{"OPENAI_API_KEY", "sk-proj-Wq8Lm2Xr7Tn5Vb3Zc9Pd1Fh4"},
                               {"GITHUB_TOKEN", "ghp_R7mQ2xLp9TnV4bZc8WkD1sHf6JyA3eUo5iGq"},
                               {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
                               {"PGPASSWORD", "Curlew-Dunlin-41"},
                               {"NPM_TOKEN", "npm_Kx7Qm2Lp9Tn4Vb8Zc3Wd1Sh6Jy5Ae0Uo"},
                               {"DATABASE_PASSWORD", "Plover Sandpiper 93"},
                               {"MYSQL_PWD", "Godwit&Knot-7731"}};

TEST(ComputerSecrets, ADesktopsOwnWordsAndPathsStayReadableAndItsSecretsDoNot) {
  const test::TempHome home;
  for (const Desktop& desktop : desktops(home)) {
    SCOPED_TRACE(desktop.name);
    TextMap environment = desktop.environment;
    environment.insert(kSecretVariables.begin(), kSecretVariables.end());
    const SecretMask::KnownSet set(ComputerSecrets::values({}, environment, home.paths()));
    // Every value the desktop set, and what its servers say of them, reads whole.
    std::string named;
    for (const auto& [name, value] : desktop.environment) {
      named += name + "=" + value + "\n";
    }
    EXPECT_EQ(set.masked(named), named);
    for (const std::string& text : desktop.texts) {
      EXPECT_EQ(set.masked(text), text);
    }
    for (const auto& [name, value] : kSecretVariables) {
      EXPECT_EQ(set.masked("refused " + value + "."), "refused " + D + ".") << name;
    }
  }
}

/// An engine whose servers start from an environment that holds a password.
struct SetKit : EngineKit {
  SetKit() {
    ops = operations();
    ops.environment = [this] { return environment; };
  }
  TextMap environment{{"DB_PASSWORD", "Dipper-Wagtail-Accentor"}, {"HOME", "/home/u"}};
  MonitorOperations ops;
};

TEST(HealthMonitorKnownSet, BuiltFromTheEntriesAndTheEnvironmentAndAgainWhenTheEntriesChange) {
  SetKit kit;
  ServerConfig other = entry("other");
  other.env = {{"API_KEY", "Plover-Quail-Heron-Finch-Wren"}};
  kit.discovered = {other};
  HealthMonitor& engine = kit.make(kit.ops);
  EXPECT_FALSE(engine.knownSetIsCurrent()) << "nothing built before the start";
  kit.startAndSettle();
  ASSERT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("x Plover-Quail-Heron-Finch-Wren Dipper-Wagtail-Accentor"),
            "x " + D + " " + D);

  ServerConfig added = entry("added");
  added.args = {"--token", "argTok-Avocet-3308"};
  kit.discovered = {other, added};
  std::vector<MonitorField> told;
  engine.changed().connect([&](MonitorField field) { told.push_back(field); });
  engine.reloadConfigs(true);
  kit.executor.runAll(); // the discovery
  kit.loop.runPending(); // the intake: the entries change, their set is being built
  EXPECT_FALSE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("argTok-Avocet-3308"), "argTok-Avocet-3308");
  kit.settle();
  EXPECT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("argTok-Avocet-3308"), D);
  EXPECT_NE(std::find(told.begin(), told.end(), MonitorField::knownSet), told.end());

  const auto built = engine.knownSet();
  engine.reloadConfigs(true); // the same entries: nothing to build
  kit.settle();
  EXPECT_EQ(engine.knownSet(), built);
}

TEST(HealthMonitorKnownSet, AValueAStartFilledInThatTheSetLacksIsAdded) {
  SetKit kit;
  kit.discovered = {entry("filled")};
  ProbeResult result = test::healthy();
  // A header's value it filled in is its own, and no secret to any other server.
  result.filledInSecrets = {"startFilled-Kestrel", "application/json"};
  result.filledInSharedSecrets = {"startFilled-Kestrel"};
  kit.results["filled"] = result;
  HealthMonitor& engine = kit.make(kit.ops);
  kit.startAndSettle();
  EXPECT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("startFilled-Kestrel application/json"), D + " application/json");

  // The next check fills in the same: nothing to build again.
  const auto built = engine.knownSet();
  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(engine.knownSet(), built);
}

// Each text of a server is masked with every other server's values and the environment's: a
// server printing the password torvik's environment holds, and one quoting another's key.
TEST(HealthMonitorKnownSet, AServersReasonIsMaskedWithTheValuesOfTheWholeComputer) {
  SetKit kit;
  ServerConfig other = entry("other");
  other.env = {{"API_KEY", "Plover-Quail-Heron-Finch-Wren"}};
  kit.discovered = {other, entry("login"), entry("quoting")};
  kit.results["login"] = test::failed("login rejected for Dipper-Wagtail-Accentor");
  kit.results["quoting"] = test::failed("upstream said Plover-Quail-Heron-Finch-Wren is wrong");
  HealthMonitor& engine = kit.make(kit.ops);
  kit.startAndSettle();
  ASSERT_NE(engine.groupNamed("login"), nullptr);
  ASSERT_EQ(engine.groupNamed("login")->issues.size(), 1u);
  EXPECT_EQ(engine.groupNamed("login")->issues[0].reason, "login rejected for " + D);
  ASSERT_EQ(engine.groupNamed("quoting")->issues.size(), 1u);
  EXPECT_EQ(engine.groupNamed("quoting")->issues[0].reason, "upstream said " + D + " is wrong");
}

// What an ordinary desktop session started torvik with, as its servers print it: its words and
// paths, another server's Content-Type and an existing credentials file's path read whole; its
// secrets and the other server's credential do not.
TEST(HealthMonitorKnownSet, AServersTextKeepsTheDesktopsWordsAndAnotherServersPlainHeader) {
  const test::TempHome home;
  const std::string credentials = home.write("proj/.secrets/service-account.json", "{}").string();
  SetKit kit;
  kit.environment = {{"PWD", "/home/u/proj"},
                     {"OLDPWD", "/home/u"},
                     {"DESKTOP_SESSION", "ubuntu"},
                     {"XDG_SESSION_TYPE", "wayland"},
                     {"SSH_AUTH_SOCK", "/run/user/1000/keyring/ssh"},
                     {"GOOGLE_APPLICATION_CREDENTIALS", credentials},
                     {"PGPASSWORD", "Curlew-Dunlin-41"}};
  ServerConfig api = entry("api");
  api.command.reset();
  api.transport = TransportKind::http;
  api.url = "https://mcp.example.com/v1";
  api.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer Egret-Heron-Token-55"}};
  kit.discovered = {api, entry("weather"), entry("gcs"), entry("login")};
  kit.results["api"] = test::failed("HTTP 415: send application/json");
  kit.results["weather"] =
      test::failed("docker pull ubuntu:22.04 failed on a wayland session in /home/u/proj/build; "
                   "expected application/json");
  kit.results["gcs"] = test::failed("no such file: '" + credentials + "'");
  kit.results["login"] = test::failed("password Curlew-Dunlin-41 and Egret-Heron-Token-55 refused");
  HealthMonitor& engine = kit.make(kit.ops);
  kit.startAndSettle();
  ASSERT_TRUE(engine.knownSetIsCurrent());
  const auto reason = [&](const std::string& name) {
    const ServerGroup* group = engine.groupNamed(name);
    return group != nullptr && group->issues.size() == 1 ? group->issues[0].reason : std::string("(none)");
  };
  EXPECT_EQ(reason("weather"), "docker pull ubuntu:22.04 failed on a wayland session in /home/u/proj/build; "
                               "expected application/json");
  EXPECT_EQ(reason("gcs"), "no such file: '" + credentials + "'");
  EXPECT_EQ(reason("login"), "password " + D + " and " + D + " refused");
  EXPECT_EQ(reason("api"), "HTTP 415: send " + D) << "its own header values stay its secrets";
}

} // namespace
} // namespace torvik::computer_secrets_test
