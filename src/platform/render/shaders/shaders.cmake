# The renderer's shaders, embedded at build time into a generated header (shader_sources.h)
# that the target's sources include; a change to a shader file rebuilds it.
function(ny_embed_shaders target)
  set(dir ${CMAKE_SOURCE_DIR}/src/platform/render/shaders)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.vert ${dir}/*.frag)
  set(out ${CMAKE_BINARY_DIR}/generated/platform/render/shader_sources.h)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -DOUT=${out} -P ${dir}/embed.cmake ${files}
                     DEPENDS ${files} ${dir}/embed.cmake
                     COMMENT "Embedding the shaders")
  add_custom_target(${target}_shaders DEPENDS ${out})
  add_dependencies(${target} ${target}_shaders)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
