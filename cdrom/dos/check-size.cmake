# cmake -DFILE=path -DSIZE=bytes -P check-size.cmake: fails (and removes FILE, so the next
# build tries again) unless FILE has exactly SIZE bytes.
file(SIZE ${FILE} actual)
if(NOT actual EQUAL SIZE)
  file(REMOVE ${FILE})
  message(FATAL_ERROR "${FILE} is ${actual} bytes, not ${SIZE}")
endif()
