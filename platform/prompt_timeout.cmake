# prompt_timeout family: how long an unanswered prompt stays (SETUPKIT_TIMEOUT), read the same
# way on both sides; the message box frontends link it.
add_library(sk_prompt_timeout STATIC ${CMAKE_CURRENT_LIST_DIR}/common/prompt_timeout.cpp)
target_include_directories(sk_prompt_timeout PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(sk_prompt_timeout PRIVATE sk_base)
set_target_properties(sk_prompt_timeout PROPERTIES CXX_VISIBILITY_PRESET hidden)
