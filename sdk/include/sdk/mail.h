/* Notification mail: templates by tag, the mail settings, and sending through the SMTP client
 * library "/lib/libkivosmtp.so". */
#ifndef SDK_MAIL_H
#define SDK_MAIL_H

#include <sdk/strhash.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_MAIL_TEMPLATE_DIR "/usr/kivo/kivoman/webman/texts/"
#define KIVO_MAIL_DDNS_CONF "/etc/ddns.conf"
#define KIVO_SMTP_LIBRARY "/lib/libkivosmtp.so"

/* The mail settings of /etc/kivoinfo.conf; the texts are heap blocks freed by KIVOMailFree. */
typedef struct KIVOMAILCONF {
    char *server;   /* eventsmtp */
    int port;       /* eventport; 25 when 0 or missing */
    int auth;       /* 1 when eventauth is "yes" (any case) */
    char *user;     /* eventuser */
    char *pass;     /* eventpass */
    int ssl;        /* 1 when eventusessl is "yes" (any case) */
    char *mail1;    /* eventmail1: first recipient and the sender address */
    char *mail2;    /* eventmail2: second recipient */
} KIVOMAILCONF;

/* One address of a KIVOSMTP record: a heap block, its texts heap blocks. */
typedef struct KIVOSMTPADDR {
    char *name;
    char *address;
    struct KIVOSMTPADDR *next;
} KIVOSMTPADDR;

/* The message handed to the SMTP client library. Every text and address node is a heap block;
 * KIVOSMTPFreeKIVOSMTP frees them (not the record itself). */
typedef struct KIVOSMTP {
    char *server;
    int port;
    int auth;
    char *user;
    char *pass;
    int ssl;        /* 1: TLS, implicit on port 465, STARTTLS on any other port */
    KIVOSMTPADDR *to;
    KIVOSMTPADDR *from;
    int reserved1;  /* left zero */
    int reserved2;  /* left zero */
    char *subject;
    char *body;
    char *headers;  /* extra header lines, each ended by "\n" */
} KIVOSMTP;

/* The SMTP client library's calls. */
typedef void (*KIVOSMTPErrorFn)(const char *text);
typedef int (*KIVOSMTPSendEmailFn)(KIVOSMTP *mail, KIVOSMTPErrorFn on_error);
typedef void (*KIVOSMTPFreeFn)(KIVOSMTP *mail);
typedef char *(*KIVOSMTPBase64Fn)(const char *text, int length);

/* The dynamic DNS entry of /etc/ddns.conf. */
typedef struct KIVODDNSCONF {
    char name[17];
    char hostname[129];
    char username[129];
    char passwd[129];
} KIVODDNSCONF;

/* Local date and time; month 1-12. */
typedef struct KIVOTIMEDATE {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
} KIVOTIMEDATE;

/* Sends the mail of tag with its placeholders filled from the hash (may be NULL), to the
 * configured recipients or to recipientOverride when not NULL or empty. Returns at once: the
 * mail is sent by a child process. reserved is 0. */
void KIVOMailSendMessage(const char *tag, const SLIBSTRHASH *placeholders, const char *recipientOverride,
                         int reserved);

/* Reads the mail settings; 0 or -1. */
int KIVOMailGet(KIVOMAILCONF *conf);
/* Frees the texts of the settings (the password is wiped first). */
void KIVOMailFree(KIVOMAILCONF *conf);
/* Fills the message record from the settings; 0 or -1. */
int KIVOMailFillSMTPStruct(KIVOSMTP *mail, const KIVOMAILCONF *conf, const char *fromName,
                           const char *recipientOverride);
/* Subject and body of the message of tag in language, placeholders filled; 0 or -1. The
 * caller's hash is not changed. */
int KIVOMailReadByTagAndConvert(const char *lang, const char *tag, char *subject, int subjectSize, char *body,
                                int bodySize, const SLIBSTRHASH *placeholders);
/* The error function given to the SMTP client library: system event and system log. */
void KIVOMailSMTPErrorCallBack(const char *text);
/* Removes trailing blanks, tabs, carriage returns and line feeds. */
void KIVOMailTrimTail(char *line);
/* 1 when the section exists with hostname, username and passwd; 0 when it does not exist; -1. */
int KIVODDNSConfigGet(const char *name, KIVODDNSCONF *conf);
/* IPv4 address and netmask of an interface, dotted (each buffer at least 16 bytes): 1, else 0. */
int KIVONetGetIfAddr(const char *ifname, char *address, char *netmask);
/* The local date and time: 0, or -1 (0x8100). */
int KIVOTimeDateGet(KIVOTIMEDATE *now);

#ifdef __cplusplus
}
#endif

#endif
