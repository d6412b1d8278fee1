/*
 * Checks what a local error handler sees after a failed open, and how error numbers become texts.
 * The error number and line are shared state: the handler keeps seeing the caught values while
 * QImCatchBlock lives, and the number is back to 0 after the block that holds QPopError.
 */
#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

#include <gtest/gtest.h>

// A handler that sets a line of its own still sees where the error happened.
TEST(LocalErrorHandler, ReportsTheCaughtErrorAndItsLine) {
  int seenErr = -1, seenErl = -1;
  {
    QPopError pop;
    B_on_local_error_goto();
    try {
      B_set_errorline(810);
      B_open("R", 1, "/nonexistent-pevra-folder/DEUTSCH.ALT", 1);
    } catch (const B_RuntimeError& e) {
      QImCatchBlock inHandler(e);
      B_set_errorline(890);
      seenErr = B_err();
      seenErl = B_erl();
    }
  }
  EXPECT_EQ(seenErr, 76);
  EXPECT_EQ(seenErl, 810);
  EXPECT_EQ(B_err(), 0);
  EXPECT_EQ(B_erl(), 890);  // outside the handler: the last step line
}

TEST(ErrorText, BasicNamesAndRecordManagerStatuses) {
  EXPECT_EQ(B_ErrorText(70), "Permission denied");
  EXPECT_EQ(B_ErrorText(9), "Subscript out of range");
  // Record manager statuses travel as 100 plus the status: 184 is status 84, and 112 below is
  // status 12.
  EXPECT_EQ(B_ErrorText(184), "Record manager status 84: record in use");
  EXPECT_EQ(B_ErrorText(199), "Record manager status 99");
  try {
    B_Error(112, "Q6Aft\\AUFTEHAK", 42);
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), 112);
    EXPECT_EQ(e.source(), "Q6Aft\\AUFTEHAK");
    EXPECT_EQ(e.sourceLine(), 42);
    EXPECT_NE(std::string(e.what()).find("file not found"), std::string::npos);
  }
}
