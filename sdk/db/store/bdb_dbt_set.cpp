#include "bdb_handle.h"

int KIVOBDbDbtSet(DBT *dbt, const void *data, int length)
{
    if (!dbt || !data || length <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    dbt->data = const_cast<void *>(data); // Berkeley DB does not write through a key or value
    dbt->size = static_cast<size_t>(length);
    return 0;
}
