/* The policy's keys in /etc/kivoinfo.conf. */
#ifndef SDK_AUTOBLOCK_POLICY_KEYS_H
#define SDK_AUTOBLOCK_POLICY_KEYS_H

#define AUTOBLOCK_KEY_ATTEMPTS "autoblock_attempts"
#define AUTOBLOCK_KEY_ATTEMPT_MIN "autoblock_attempt_min"
/* Each value is the exact key text looked up in the file, so its spelling must stay as it is
   stored. */
#define AUTOBLOCK_KEY_EXPIRE_DAY "autoblock_expriedday"
#define AUTOBLOCK_KEY_NOTIFY "autoblock_notify"

#endif
