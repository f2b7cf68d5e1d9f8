/*
 * Cursor walks a KIVOBDB store one record at a time: it first positions at type_, then steps
 * backwards for LAST or PREV starts and forwards for any other. The cursor owns the key and value
 * buffers, reuses them across calls and frees them in the destructor, so the views that next
 * returns hold only until the following call.
 */
#include <cstdlib>

#include <sdk/db.h>
#include <sdk/error.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

std::string_view text_of(const void *bytes, int size)
{
    std::string_view text(static_cast<const char *>(bytes), static_cast<size_t>(size));
    // A record's text ends at its first NUL or at size, whichever comes first.
    return text.substr(0, text.find('\0'));
}

} // namespace

Cursor::Cursor(KIVOBDB *store, int type, bool skip_special) : store_(store), skip_(skip_special), type_(type) {}

Cursor::~Cursor()
{
    std::free(key_);
    std::free(value_);
}

int Cursor::next(std::string_view &key, std::string_view &value)
{
    if (!started_) {
        if (KIVOBDbCursorSetType(store_, type_) != 0)
            return -1;
        started_ = true;
    } else if (KIVOBDbCursorSetType(store_, type_ == KIVO_BDB_CURSOR_LAST || type_ == KIVO_BDB_CURSOR_PREV
                                                ? KIVO_BDB_CURSOR_PREV
                                                : KIVO_BDB_CURSOR_NEXT) != 0) {
        return -1;
    }
    int key_len = key_size_;
    int value_len = value_size_;
    if (KIVOBDbCursorGet(store_, skip_ ? 1 : 0, &key_, &key_len, &value_, &value_len) != 0)
        return SLIBErrorGet() == ERR_END_OF_DATA ? 0 : -1;
    // The buffers only grow: remember the largest size each reached.
    key_size_ = key_len > key_size_ ? key_len : key_size_;
    value_size_ = value_len > value_size_ ? value_len : value_size_;
    key = text_of(key_, key_len);
    value = text_of(value_, value_len);
    return 1;
}

} // namespace slib::accounts::user
