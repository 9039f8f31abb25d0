import { ChatPage } from "@/components/chat/ChatPage";

export default function Home() {
  return <ChatPage />;
}
