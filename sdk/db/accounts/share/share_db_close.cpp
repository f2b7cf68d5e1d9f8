#include <cstdlib>

#include <sdk/error.h>
#include <sdk/share.h>

// Closes a share store handle and frees it; a null handle only sets ERR_BAD_PARAMETER.
extern "C" void KIVOShareDBClose(KIVOSHAREDB *db)
{
    if (db == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return;
    }
    if (db->pShareDB != nullptr)
        KIVOBDbClose(db->pShareDB);
    std::free(db);
}
