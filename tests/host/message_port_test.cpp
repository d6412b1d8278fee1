/*
 * Checks how message boxes and status lines raised by the module reach the host through an
 * exchangeable port. A test installs a port with setMessagePort, calls P_alertbox or
 * P_statuszeile, and then looks at the answer handed back and at what the port recorded or
 * printed. Answers are "1" for yes and "2" for no, and a port that has run out of answers says no.
 */
#include <Q6Aft/frame/host.h>
#include <Q6Host/message_port.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Builds the text array the module passes. Bounds start at 0 but the texts fill places 1 to n; the
// recorded alert below has exactly the three texts given, without place 0.
B_Array<B_String, B_ArrayChecked> lines(std::initializer_list<const char*> texts) {
  B_Array<B_String, B_ArrayChecked> t;
  t.redim(1, 0, static_cast<long>(texts.size()));
  long i = 1;
  for (const char* s : texts) t.gA(1, i++) = B_String(s);
  return t;
}

class Port : public ::testing::Test {
 protected:
  // The port is global, so it is removed after each test to keep it from serving the next one.
  void TearDown() override { q6host::setMessagePort(nullptr); }
};

TEST_F(Port, ScriptedAnswersThenNo) {
  auto port = std::make_shared<q6host::ScriptedPort>(std::vector<std::u16string>{u"1", u"1"});
  q6host::setMessagePort(port);
  auto question = lines({"Die Belegnummer : 4711ist in der Auftragsverwaltung", "zur Zeit gesperrt !!!       Weiter ?"});
  std::vector<std::string> answers;
  for (int i = 0; i < 4; ++i) {
    // The variable goes in as "A" and comes back overwritten with the answer, so it is set anew
    // for each question.
    B_String answer("A");
    P_alertbox(answer, 0, 0, 2, question, B_String(""), B_String(""), 2);
    answers.push_back(answer.utf8());
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "1", "2", "2"}));

  // A notice takes no scripted answer and is recorded with all its arguments.
  port->addAnswer(u"1");
  auto notice = lines({"AUFTVE02.DTA", "Die Auftragsverwaltung konnte nicht geöffnet werden.", "Status: 12"});
  B_String answer("");
  P_alertbox(answer, 0, 0, 3, notice, B_String(""), B_String(""), 0);
  // The answer added above is still waiting: four questions and one notice make five alerts, but
  // the notice used up nothing.
  EXPECT_EQ(port->answersLeft(), 1u);
  ASSERT_EQ(port->alerts().size(), 5u);
  const auto& last = port->alerts().back();
  EXPECT_FALSE(last.question());
  EXPECT_EQ(last.c, 3);
  ASSERT_EQ(last.lines.size(), 3u);
  EXPECT_EQ(B_String(last.lines[2]).utf8(), "Status: 12");
  EXPECT_EQ(port->questionsAsked(), 4u);
  // The port keeps the value as it came in, although the caller's variable has since become "1".
  EXPECT_EQ(B_String(port->alerts()[0].answerIn).utf8(), "A");
}

TEST_F(Port, RecorderKeepsStatusLines) {
  auto port = std::make_shared<q6host::RecordingPort>();
  q6host::setMessagePort(port);
  P_statuszeile(B_String("Status: 12 - Auftragsverwaltung"), B_String(""));
  B_String answer("A");
  auto question = lines({"Weiter ?"});
  P_alertbox(answer, 0, 0, 2, question, B_String(""), B_String(""), 2);
  EXPECT_EQ(answer.utf8(), "2");  // a recorder without script says no
  ASSERT_EQ(port->statusTexts().size(), 1u);
  EXPECT_EQ(B_String(port->statusTexts()[0].text).utf8(), "Status: 12 - Auftragsverwaltung");
}

TEST_F(Port, ConsoleAsksAndReads) {
  std::istringstream in("ja\nnein\n");
  std::ostringstream out;
  // The port works on the test's own streams, which end before TearDown removes it, so nothing may
  // be asked in between.
  q6host::setMessagePort(std::make_shared<q6host::ConsolePort>(in, out));
  auto question = lines({"zur Zeit gesperrt !!!       Weiter ?"});
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {  // the third meets the end of input
    B_String answer("A");
    P_alertbox(answer, 0, 0, 2, question, B_String(""), B_String(""), 2);
    answers.push_back(answer.utf8());
  }
  // "ja" gives "1" and "nein" gives "2"; the end of input also counts as no instead of waiting or
  // failing.
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_NE(out.str().find("Weiter ?"), std::string::npos);
}

}  // namespace
