#pragma once
// A bundled example read as the file reader reads it (without its layout), into a
// construction of the view of `templ`, loaded and computed.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/RezObjListe.h"
#include "platform/XmlDom.h"

inline std::unique_ptr<TRezObjListe> LoadExample(const std::string& name, TRezObjListe& templ) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/examples/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::size_t start = text.find('<');
  if (start == std::string::npos) return nullptr;
  text.erase(0, start);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }),
             text.end());
  plat::XmlDocument doc;
  if (!doc.Parse(text).ok) return nullptr;
  auto file = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templ);
  if (file) file->UpdateAfterLoad(true);
  return file;
}

// The construction written as a file and read back into a construction of the view of
// `templ`, loaded and computed; null when the text does not parse or the reader refuses it.
inline std::unique_ptr<TRezObjListe> WrittenAndRead(TRezObjListe& file, TRezObjListe& templ) {
  plat::XmlDocument out;
  plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
  root.AppendChild(file.WriteHeader(out));
  root.AppendChild(file.WriteWindowData(out, nullptr));
  root.AppendChild(file.WriteObjList(out));
  plat::XmlDocument in;
  if (!in.Parse(out.WriteUtf8()).ok) return nullptr;
  auto read = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, templ);
  if (read) read->UpdateAfterLoad(true);
  return read;
}

// A drag of `obj` in a loaded file: a press on it, one move to world (x, y), the release.
inline void DragInFile(TRezObjListe& file, TRezObj* obj, double x, double y) {
  file.StartDrag(obj);
  const plat::Point to = file.WorldToScreen(x, y);
  file.DragTo(to.x, to.y, false);
  file.EndDrag(true);
}
