# The umbrella header must include every record header, so a host that
# includes only it gets every record type complete.
file(READ ${UMBRELLA} umbrella)
file(GLOB headers RELATIVE ${RECORDS} ${RECORDS}/*.h)
set(missing "")
foreach(h ${headers})
  string(FIND "${umbrella}" "#include <Q6Aft/records/${h}>" at)
  if(at EQUAL -1)
    list(APPEND missing ${h})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "Q6Aft32U.h does not include: ${missing}")
endif()
