return { kind = "effect", name = { it = "Bagliore", en = "Glow" }, description = "Un alone", render = print,
  animated = true, cyclic = true, frames = 6, duration = 80, params = {
    { id = "a", kind = "integer", min = 10, max = 5 },
    { id = "b", kind = "number", default = "abc", min = -1e9, max = 3.5 },
    { id = "e", kind = "choice", choices = { "x", { id = "y", label = "Why" } }, default = "zzz" },
    { id = "f", kind = "color", default = "#00FF00" },
    { id = "i", kind = "point", anchor = "ZONETOP" } } }
