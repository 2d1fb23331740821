// The account screens' field rules and messages, and the remembered login's storage.
#include <gtest/gtest.h>

#include <filesystem>

#include "account/remembered_login.h"
#include "account/screens/user_login.h"
#include "account/screens/user_register.h"
#include "account/validation.h"
#include "frontend/scenes/front_end_scenes.h"
#include "platform/core/app.h"
#include "platform/store/credential_store.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "support/quiet_app.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

// Six and ten are both accepted. The table puts a length on either side of each end (5 and 6, 10
// and 11), so moving a bound by one breaks a case. The check takes the length, not the text.
TEST(Validation, PasswordLengths) {
  const std::pair<int, bool> cases[] = {{0, false}, {5, false}, {6, true}, {10, true}, {11, false}};
  for (auto [length, ok] : cases) EXPECT_EQ(Validation::ValidatePassword(length), ok) << length;
}

TEST(Validation, EmailPattern) {
  const std::pair<const char*, bool> cases[] = {
      {"alice@example.org", true},      {"a.b-c_d@mail.example.co", true}, {"x@example.info", true},
      {"ab@10.0.0.255", true},          {"a@bc.example.com", true},         {"alice@example", false},
      {"alice@example.museum", false},  {"alice.example.org", false},      {"@example.org", false},
      {"alice@.org", false},            {"alice@example.org ", false},     {"al ice@example.org", false},
      {"alice@example.o", false},       {"a@b@example.org", false},        {"", false},
      {"a@b.example.com", false},  // a domain label of one letter is outside the pattern
  };
  for (auto [email, ok] : cases) EXPECT_EQ(Validation::ValidateEmail(email), ok) << email;
  // 300 letters plus the 12 characters of "@example.org" make 312, in a shape that would otherwise
  // be plausible.
  EXPECT_FALSE(Validation::ValidateEmail(std::string(300, 'a') + "@example.org")) << "longer than any address";
}

class MenuFixture : public ::testing::Test {
 public:
  // Called from the constructor's initializer list while the app is still unbuilt, so it may use
  // only tmp, which is ready by then.
  AppOptions Options() {
    AppOptions o = test_support::QuietApp();
    o.dataDir = tmp.path();
    return o;
  }
  // The front end has to be registered before Menu() loads "MainMenu" by name.
  MenuFixture() : app(Options()), scope(app) {
    RegisterFrontEnd(app);
  }
  void Menu() {
    app.LoadSceneNow("MainMenu");
    app.Step(1.0 / 60.0);
  }
  // Goes through a whole edit. InsertText applies the field's character filter, so "a-b c!" ends
  // up as "abc", and deactivating ends the edit, which fires the scene's end-of-edit bindings. Use
  // SetText alone where those bindings must not run.
  void Type(ui::InputField* f, const std::string& text) {
    f->ActivateInputField();
    f->SetText("");
    f->InsertText(text);
    f->DeactivateInputField();
  }
  // Declaration order matters: app takes its data directory from tmp, and scope refers to app.
  // Destruction runs in reverse, so the directory outlives the app that uses it.
  test::TempDir tmp;
  App app;
  AppScope scope;
};

TEST_F(MenuFixture, LoginPasswordChecksShowTheirMessagesAndMarks) {
  Menu();
  UserLogin* login = UserLogin::Instance();
  ASSERT_TRUE(login);
  struct Case {
    std::string password;
    const char* message;
    bool valid;
  };
  // Too long shares the message of too short, so the eleven-character case expects the "atlease 6"
  // text, spelled as the screen shows it.
  const Case cases[] = {{"", "Please enter password.", false},
                        {"abcde", "Password must be atlease 6 characters.", false},
                        {"abcdef", "Password is okay.", true},
                        {"abcdefghij", "Password is okay.", true},
                        {"abcdefghijk", "Password must be atlease 6 characters.", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    Type(login->passwordInputfield.get(), c.password);
    login->CheckPassword();
    EXPECT_EQ(login->passwordWarningText->text, c.message);
    EXPECT_EQ(login->isPasswordValid, c.valid);
    // Mark 0 stands for valid and mark 1 for invalid; exactly one is on after a check.
    EXPECT_EQ(login->passwordValidations[0]->activeSelf(), c.valid);
    EXPECT_EQ(login->passwordValidations[1]->activeSelf(), !c.valid);
    EXPECT_EQ(login->passwordInputfield->textComponent->text, std::string(c.password.size(), '*')) << "masked";
  }
  Type(login->usernameInputfield.get(), "");
  login->CheckUsername();
  EXPECT_EQ(login->usernameWarningText->text, "Please provide username.");
  Type(login->usernameInputfield.get(), "a-b c!");
  EXPECT_EQ(login->usernameInputfield->text(), "abc") << "letters and digits only";
  // The loop's last case left an eleven-character password, so isPasswordValid is false here and
  // the login stops at the form's own message.
  login->Login();
  EXPECT_EQ(login->warningMessageText->text, "Please fill out empty field or enter correct details.");
}

TEST_F(MenuFixture, RegistrationPasswordPairAndEmail) {
  Menu();
  UserRegister* reg = UserRegister::Instance();
  ASSERT_TRUE(reg);
  // Filled without ending the edit: the scene's end-of-edit bindings would run more checks.
  reg->password.input->SetText("secret1");
  reg->confirmPassword.input->SetText("secret2");
  // Both entries are seven characters, so the length rule passes and only the mismatch can produce
  // this message.
  reg->CheckPassword();
  EXPECT_EQ(reg->password.warning->text, "Password does not match.");
  EXPECT_FALSE(reg->isPasswordValid);
  reg->confirmPassword.input->SetText("secret1");
  reg->CheckConfirmPassword();
  EXPECT_EQ(reg->confirmPassword.warning->text, "Password is okay.");
  EXPECT_FALSE(reg->isPasswordValid) << "the confirmation's check leaves the password's flag";
  reg->CheckPassword();
  EXPECT_TRUE(reg->isPasswordValid);
  reg->confirmPassword.input->SetText("secret3");
  // Ending this edit reruns the password check through the scene's binding. The password is still
  // "secret1", so the flag set true just above drops to false without a direct call.
  Type(reg->confirmPassword.input.get(), "secret3");
  EXPECT_FALSE(reg->isPasswordValid) << "ending the confirmation's edit checks the pair again";

  const std::pair<const char*, const char*> emails[] = {{"", "Please provide E-Mail."},
                                                        {"alice@example", "E-Mail is not valid."},
                                                        {"alice@example.org", "E-Mail is okay."}};
  for (auto [text, message] : emails) {
    Type(reg->email.input.get(), text);
    reg->CheckEmailAddress();
    EXPECT_EQ(reg->email.warning->text, message) << text;
  }
  Type(reg->refercode.input.get(), "");
  // A refer code is optional: an empty one gets a prompt, and all three marks stay off instead of
  // showing an error.
  reg->CheckRefercode();
  EXPECT_EQ(reg->refercode.warning->text, "Please enter refercode if you have one.");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(reg->refercode.validations[static_cast<size_t>(i)]->activeSelf());
  reg->Register();
  EXPECT_EQ(reg->warningMessageText->text, "Please fill out empty field or enter correct details.")
      << "the user name was never confirmed available";
}

TEST_F(MenuFixture, APlainPasswordOfAnEarlierInstallIsMovedOnce) {
  auto& prefs = app.Service<PreferencesStore>();
  prefs.SetString("Username", "Zed");
  prefs.SetString("Password", "oldpass1");
  // Writes the plain password to disk first, so the search of the file after the move has
  // something real to miss.
  prefs.Save();
  RememberedLogin::MovePlainPassword(app);
  EXPECT_FALSE(prefs.HasKey("Password"));
  // Reads the file itself, since HasKey alone wouldn't show that the removal had been saved.
  EXPECT_EQ(test::ReadFile(prefs.filePath().string()).find("oldpass1"), std::string::npos);
  EXPECT_EQ(test::ReadFile(app.Service<CredentialStore>().filePath().string()).find("oldpass1"), std::string::npos)
      << "sealed, not in clear";
  auto saved = RememberedLogin::Load(app);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->userName, "Zed");
  EXPECT_EQ(saved->password, "oldpass1");
  // Forgetting drops the user name as well as the password, so a later Load finds nothing.
  RememberedLogin::Forget(app);
  EXPECT_FALSE(RememberedLogin::Load(app));
  EXPECT_FALSE(prefs.HasKey("Username"));
}

}  // namespace
}  // namespace zv::game
