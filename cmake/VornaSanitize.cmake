# With VORNA_SANITIZE, every program is built with AddressSanitizer and UndefinedBehaviorSanitizer,
# a report ending it; with VORNA_SANITIZE or VORNA_FUZZ, every program links the sanitizers'
# run-time defaults (sanitizer_options.c beside this file, a C source).
if(VORNA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(VORNA_SANITIZE OR VORNA_FUZZ)
  add_library(vorna_sanitizer_options OBJECT "${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.c")
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vorna_sanitizer_options>")
endif()
