return { kind = "exporter", name = "Esporta JSON", extension = "json", minVersion = "0.1",
  documents = { "animation", "static", 3 },
  params = { { id = "scala", kind = "integer", default = 2, min = 1, max = 8, caption = "Scala" },
             { id = "cartella", kind = "folder" }, { id = "nome", kind = "text", default = "x" } } }
