// Which variables of an environment hold a secret, and which of their values mask other texts.
#include "masking/SecretMask.h"
#include "support/TempHome.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::secret_mask_environment_test {
namespace {

using SecretMask::environmentSecrets;
using SecretMask::isSecretVariable;

TEST(SecretMaskEnvironment, ASecretWordIsAWholeWordOfTheName) {
  for (const char* name : {
           "OPENAI_API_KEY",
           "GITHUB_TOKEN",
           "AWS_SECRET_ACCESS_KEY",
           "AWS_ACCESS_KEY_ID",
           "AWS_SESSION_TOKEN",
           "NPM_TOKEN",
           "DATABASE_PASSWORD",
           "MYSQL_PWD",
           "REDISCLI_AUTH",
           "SNAP_COOKIE",
           "npm_config__auth", // npm's own spelling, in lower case
           "OP_SESSION_my",    // a password manager's signed-in session
           "api-key",
           "client.secret",
           "HF_TOKEN2",
           "SIGNING_KEYS",
           "DB_CREDENTIALS",
           "WEBHOOK_SIGNATURE",
           "PRIVATE_PEM",
           "BASIC_BEARER",
           // One word that ends in a secret word.
           "PGPASSWORD",
           "APIKEY",
           "OPENAI_APIKEY",
           "GITHUBTOKEN",
           "DBPASSWD",
           "MYSQLPWD",
           "GH_OAUTH",
           "SECRETKEY",
           "CLIENTSECRETS",
       }) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isSecretVariable(name));
  }
  for (const char* name : {
           // The shell's and the desktop's own: a secret word in them names no secret.
           "PWD",
           "OLDPWD",
           "DESKTOP_SESSION",
           "GDMSESSION",
           "SESSION_MANAGER",
           "GNOME_SHELL_SESSION_MODE",
           "GNOME_DESKTOP_SESSION_ID",
           "KDE_SESSION_VERSION",
           "KDE_FULL_SESSION",
           "XDG_SESSION_TYPE",
           "XDG_SESSION_DESKTOP",
           "XDG_SESSION_COOKIE",
           "XDG_ACTIVATION_TOKEN",
           "XAUTHORITY",
           "SSH_AUTH_SOCK",
           "DBUS_SESSION_BUS_ADDRESS",
           "KRB5CCNAME",
           "GNOME_KEYRING_CONTROL",
           "GPG_AGENT_INFO",
           "KONSOLE_DBUS_SESSION",
           "SHELL_SESSION_ID",
           "HYPRLAND_INSTANCE_SIGNATURE",
           "KITTY_PUBLIC_KEY",
           "STARSHIP_SESSION_KEY",
           "LESSKEYIN",
           "pwd",
           // A secret word only as a piece of an ordinary one.
           "GIT_AUTHOR_NAME",
           "QT_ACCESSIBILITY",
           "KEYBOARD_LAYOUT",
           "TOKENIZERS_PARALLELISM",
           "GIT_ASKPASS",
           "PASSPHRASE_HINT",
           "LXSESSION_PID",
           "EDITOR_HOTKEY",
           "NOACCESS",
           "PATH",
           "HOME",
           "",
       }) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isSecretVariable(name));
  }
}

TEST(SecretMaskEnvironment, APathThatExistsSaysWhereASecretLiesAndIsNone) {
  const test::TempHome home;
  const std::string file = home.write("creds/service-account.json", "{}").string();
  const std::string folder = (home.path() / "creds").string();
  const std::string gone = (home.path() / "creds" / "gone.json").string();
  const std::string link = (home.path() / "creds" / "link.json").string();
  std::filesystem::create_symlink(gone, link);
  const TextMap environment{
      {"GOOGLE_APPLICATION_CREDENTIALS", file},  // a file
      {"SECRETS_DIR_TOKEN", folder},             // a folder
      {"KEY_LINK", link},                        // a link whose file is gone still says where it was
      {"CREDENTIALS_FILE", gone},                // no file there: it may well be a secret
      {"API_KEY", "creds/service-account.json"}, // not absolute
      {"SSH_KEY", file + "\nSandpiper-Knot-93"}, // a path and more
      {"LOG_FILE", "/tmp"},                      // no secret name
  };
  std::vector<std::string> found = environmentSecrets(environment);
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected{gone, "creds/service-account.json", file + "\nSandpiper-Knot-93"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

} // namespace
} // namespace torvik::secret_mask_environment_test
