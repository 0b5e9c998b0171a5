#include "tree/publish.h"

#include "platform/platform.h"

namespace javapage {

int Publish(const Options&) {
  platform::WriteErr("javapage: --out-dir is not built yet\n");
  return 1;
}

}  // namespace javapage
