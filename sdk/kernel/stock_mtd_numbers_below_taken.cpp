/*
 * Reports whether every MTD number below the given one has a sysfs entry; zero always gives true.
 */
#include <unistd.h>

#include "stock.h"

namespace kport::stock {

bool mtd_numbers_below_taken(unsigned number)
{
    for (unsigned below = 0; below < number; ++below)
        if (::access(("/sys/class/mtd/mtd" + std::to_string(below)).c_str(), F_OK) != 0)
            return false;
    return true;
}

}  // namespace kport::stock
