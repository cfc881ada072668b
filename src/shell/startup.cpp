// The same-drive rule compares the first three characters of both paths in
// DOS form, case ignored; on Linux the drive letter stands for the file
// system, so the container and the current directory must share one.
#include "shell/startup.h"

#include "catalogue/showit.h"
#include "platform/self_image.h"
#include "platform/system.h"
#include "store/blank_container.h"
#include "store/record_io.h"
#include "transfer/import.h"
#include "transfer/import_request.h"

namespace zelmor {
namespace {

bool same_drive(const std::string& exe_dos, const std::string& current_dos) {
  return Lowercase(exe_dos.substr(0, 3)) == Lowercase(current_dos.substr(0, 3));
}

}  // namespace

std::string Lowercase(const std::string& convert_string) {
  std::string result = convert_string;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return result;
}

void housekeeping(RunContext& ctx, const ProgramInputs& inputs) {
  ctx.console.cursor(false);
  ctx.err_msg = 0;
  if ((DosVersion() & 0xFF) < 3) {
    ctx.console.WriteLn("This program has to be run under DOS Ver. 3.0 or higher");
  }
  ctx.exe_name = inputs.exe_path;
  ctx.current_directory_path = current_directory_dos();
  ctx.params = inputs.params;
  ctx.param = inputs.params.empty() ? std::string() : Lowercase(inputs.params.front());

  if (ctx.exe_name.empty() ||
      !same_drive(dos_form_of_path(ctx.exe_name), ctx.current_directory_path)) {
    ctx.fail(4);
  }

  ctx.buffer.assign(kBufferSize, 0);
  ctx.thisfile.Assign(ctx.exe_name);
  ctx.magic_production_exe_size = inputs.image_size;
  if (inputs.verify_image && !holds_program_image(ctx.exe_name, inputs.image_size)) ctx.fail(1);
  read_file_Record(ctx);

  ctx.current_request = inputs.params.empty() ? std::string() : inputs.params.front();
  ctx.request_directory = request_directory_of(ctx.current_request);
}

void dispatch(RunContext& ctx) {
  if (ctx.param == "template") {
    create_template(ctx);
  } else if (ctx.param.empty() || ctx.param == "export") {
    showit(ctx);
  } else {
    makeit(ctx);
  }
}

}  // namespace zelmor
