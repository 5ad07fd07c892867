return {
  name = { it = "Contorno", en = "Outline" },
  kind = "command",
  run = function(doc, params)
    local s = [==[ long
string ]==] .. 'it\'s' -- comment
    --[[ block
    comment ]] for i = 0x1p+4, 3.5e-2 do print(i) end
  end,
}
