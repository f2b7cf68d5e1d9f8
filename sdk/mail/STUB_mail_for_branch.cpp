// BRANCH-ONLY STUB: lets the updater link on the auto-block branch before the mail area is
// merged. Drop this file when merging the real mail area.
#include <sdk/mail.h>

extern "C" void KIVOMailSendMessage(const char *, const SLIBSTRHASH *, const char *, int) {}
